# Sourced by the end-to-end scripts: a fake battery "BAT0" and charger "AC" in the folder
# /sys/class/power_supply, which the caller has covered with a private tmpfs. The figures stay
# consistent (capacity = charge_now / charge_full) because Linux reads "capacity" and Wine
# computes its percent from the charge figures. Every file is replaced by a rename, so the
# program never reads one half written.

supplies=/sys/class/power_supply

cover_power_supplies() {
    mount -t tmpfs -o size=1m brenvik-e2e "$supplies"
}

write_attribute() {
    printf '%s\n' "$3" >"$supplies/$1/.$2.new"
    mv -f "$supplies/$1/.$2.new" "$supplies/$1/$2"
}

# fake_battery PERCENT
fake_battery() {
    mkdir -p "$supplies/BAT0"
    write_attribute BAT0 type Battery
    write_attribute BAT0 present 1
    write_attribute BAT0 charge_full 4000000
    write_attribute BAT0 charge_full_design 4000000
    write_attribute BAT0 voltage_now 12000000
    write_attribute BAT0 status Discharging
    set_capacity "$1"
}

# set_capacity PERCENT
set_capacity() {
    write_attribute BAT0 charge_now $(($1 * 40000))
    write_attribute BAT0 capacity "$1"
}

# fake_charger 0|1
fake_charger() {
    mkdir -p "$supplies/AC"
    write_attribute AC type Mains
    set_charger "$1"
}

# set_charger 0|1
set_charger() {
    write_attribute AC online "$1"
    if [ -d "$supplies/BAT0" ]; then
        if [ "$1" = 1 ]; then
            write_attribute BAT0 status Charging
        else
            write_attribute BAT0 status Discharging
        fi
    fi
}
