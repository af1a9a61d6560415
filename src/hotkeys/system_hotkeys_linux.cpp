#include "hotkeys/system_hotkeys.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "common/run_guarded.h"
#include "hotkeys/x11_keysyms.h"

namespace hotkeys {
namespace {

// The Windows hot-key modifier flags.
constexpr int windows_alt = 1;
constexpr int windows_control = 2;
constexpr int windows_shift = 4;
constexpr int windows_win = 8;

// Where the keyboard map puts Alt, the Windows key and Num Lock (0: nowhere).
struct ModifierMasks {
    unsigned alt = 0;
    unsigned win = 0;
    unsigned num_lock = 0;
};

struct Grab {
    KeyCode keycode;
    unsigned modifiers;      // X modifier mask, without the locks
    unsigned num_lock_mask;  // as the keyboard map had it when grabbed
    int windows_modifiers;
    wxWeakRef<wxWindow> window;
    int id;
};

GdkDisplay* gdk_x11_default_display() {
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return nullptr;
    }
    return display;
}

unsigned mask_holding(Display* display, const XModifierKeymap& map, std::initializer_list<KeySym> wanted) {
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < map.max_keypermod; ++slot) {
            const KeyCode keycode = map.modifiermap[modifier * map.max_keypermod + slot];
            if (keycode == 0) {
                continue;
            }
            for (int level = 0; level < 4; ++level) {
                const KeySym keysym = XkbKeycodeToKeysym(display, keycode, 0, level);
                if (std::find(wanted.begin(), wanted.end(), keysym) != wanted.end()) {
                    return 1u << modifier;
                }
            }
        }
    }
    return 0;
}

// Read at every registration, since the keyboard map can change while the program runs.
ModifierMasks modifier_masks(Display* display) {
    ModifierMasks masks;
    XModifierKeymap* const map = XGetModifierMapping(display);
    if (map == nullptr) {
        return masks;
    }
    masks.alt = mask_holding(display, *map, {XK_Alt_L, XK_Alt_R});
    masks.win = mask_holding(display, *map, {XK_Super_L, XK_Super_R});
    masks.num_lock = mask_holding(display, *map, {XK_Num_Lock});
    XFreeModifiermap(map);
    return masks;
}

// Nothing beyond the four flags can be expressed, as Win32 refuses other bits too.
std::optional<unsigned> x11_modifiers(int windows_modifiers, const ModifierMasks& masks) {
    if ((windows_modifiers & ~(windows_alt | windows_control | windows_shift | windows_win)) != 0) {
        return std::nullopt;
    }
    unsigned modifiers = 0;
    if ((windows_modifiers & windows_alt) != 0) {
        if (masks.alt == 0) {
            return std::nullopt;
        }
        modifiers |= masks.alt;
    }
    if ((windows_modifiers & windows_control) != 0) {
        modifiers |= ControlMask;
    }
    if ((windows_modifiers & windows_shift) != 0) {
        modifiers |= ShiftMask;
    }
    if ((windows_modifiers & windows_win) != 0) {
        if (masks.win == 0) {
            return std::nullopt;
        }
        modifiers |= masks.win;
    }
    return modifiers;
}

KeyCode keycode_for(Display* display, int virtual_key) {
    for (const KeySym keysym : keysyms_for_virtual_key(virtual_key)) {
        if (const KeyCode keycode = XKeysymToKeycode(display, keysym); keycode != 0) {
            return keycode;
        }
    }
    return 0;
}

// A grab matches only the exact modifier state, so a hot key is grabbed once with each
// combination of Caps Lock and Num Lock as well.
std::vector<unsigned> lock_variants(unsigned num_lock_mask) {
    std::vector<unsigned> variants{0, LockMask};
    if (num_lock_mask != 0) {
        variants.push_back(num_lock_mask);
        variants.push_back(num_lock_mask | LockMask);
    }
    return variants;
}

void ungrab(GdkDisplay* gdk_display, Display* display, const Grab& grab) {
    gdk_x11_display_error_trap_push(gdk_display);
    for (const unsigned locks : lock_variants(grab.num_lock_mask)) {
        XUngrabKey(display, grab.keycode, grab.modifiers | locks, DefaultRootWindow(display));
    }
    XSync(display, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

// Hot keys as passive key grabs on the root window of the display GTK uses. Presses come
// through a GDK event filter and are posted to the hot key's window as hot-key events.
// One per process, so that a combination grabbed twice is refused, as on Windows.
class X11Hotkeys final : public SystemHotkeys {
public:
    bool register_hotkey(wxWindow& window, int id, int modifiers, int key_code) override {
        GdkDisplay* const gdk_display = gdk_x11_default_display();
        if (gdk_display == nullptr) {
            return false;
        }
        Display* const display = GDK_DISPLAY_XDISPLAY(gdk_display);
        release_grabs_of_destroyed_windows(gdk_display, display);

        const ModifierMasks masks = modifier_masks(display);
        const std::optional<unsigned> x_modifiers = x11_modifiers(modifiers, masks);
        const KeyCode keycode = keycode_for(display, key_code);
        if (!x_modifiers || keycode == 0) {
            return false;
        }
        if (std::any_of(grabs_.begin(), grabs_.end(),
                        [&](const Grab& g) { return g.keycode == keycode && g.modifiers == *x_modifiers; })) {
            return false;
        }

        const Grab grab{keycode, *x_modifiers, masks.num_lock, modifiers, wxWeakRef<wxWindow>(&window), id};
        // A combination another client holds fails with BadAccess, which only a round trip reveals.
        gdk_x11_display_error_trap_push(gdk_display);
        for (const unsigned locks : lock_variants(grab.num_lock_mask)) {
            XGrabKey(display, keycode, grab.modifiers | locks, DefaultRootWindow(display), False, GrabModeAsync,
                     GrabModeAsync);
        }
        if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
            ungrab(gdk_display, display, grab);
            return false;
        }
        install_filter();
        grabs_.push_back(grab);
        return true;
    }

    void unregister_hotkey(wxWindow& window, int id) override {
        GdkDisplay* const gdk_display = gdk_x11_default_display();
        if (gdk_display == nullptr) {
            return;
        }
        Display* const display = GDK_DISPLAY_XDISPLAY(gdk_display);
        const auto found = std::find_if(grabs_.begin(), grabs_.end(),
                                        [&](const Grab& g) { return g.window.get() == &window && g.id == id; });
        if (found != grabs_.end()) {
            ungrab(gdk_display, display, *found);
            grabs_.erase(found);
        }
        release_grabs_of_destroyed_windows(gdk_display, display);
    }

private:
    // Windows lets go of a window's hot keys when the window is destroyed; so do we.
    void release_grabs_of_destroyed_windows(GdkDisplay* gdk_display, Display* display) {
        const auto destroyed = std::stable_partition(grabs_.begin(), grabs_.end(),
                                                     [](const Grab& g) { return g.window.get() != nullptr; });
        for (auto grab = destroyed; grab != grabs_.end(); ++grab) {
            ungrab(gdk_display, display, *grab);
        }
        grabs_.erase(destroyed, grabs_.end());
    }

    void install_filter() {
        if (!filter_installed_) {
            gdk_window_add_filter(gdk_get_default_root_window(), &X11Hotkeys::filter, this);
            filter_installed_ = true;
        }
    }

    static GdkFilterReturn filter(GdkXEvent* native_event, GdkEvent*, gpointer self) {
        const XEvent& event = *static_cast<const XEvent*>(native_event);
        if (event.type != KeyPress && event.type != KeyRelease) {
            return GDK_FILTER_CONTINUE;
        }
        GdkFilterReturn result = GDK_FILTER_CONTINUE;
        common::run_guarded("hot-key event filter", [&] {
            if (static_cast<const X11Hotkeys*>(self)->dispatch(event.xkey)) {
                result = GDK_FILTER_REMOVE;
            }
        });
        return result;
    }

    // True when the key event belongs to one of our hot keys.
    bool dispatch(const XKeyEvent& key) const {
        const auto grab = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) {
            const unsigned state = key.state & 0xFFu & ~(LockMask | g.num_lock_mask);
            return g.keycode == key.keycode && g.modifiers == state;
        });
        if (grab == grabs_.end()) {
            return false;
        }
        wxWindow* const window = grab->window.get();
        if (key.type == KeyPress && window != nullptr) {
            wxKeyEvent press(hotkey_event_type());
            press.SetId(grab->id);
            press.SetEventObject(window);
            press.SetAltDown((grab->windows_modifiers & windows_alt) != 0);
            press.SetControlDown((grab->windows_modifiers & windows_control) != 0);
            press.SetShiftDown((grab->windows_modifiers & windows_shift) != 0);
            press.SetMetaDown((grab->windows_modifiers & windows_win) != 0);
            window->GetEventHandler()->AddPendingEvent(press);
        }
        return true;
    }

    std::vector<Grab> grabs_;
    bool filter_installed_ = false;
};

}  // namespace

std::shared_ptr<SystemHotkeys> platform_hotkeys() {
    static const std::shared_ptr<SystemHotkeys> hotkeys = std::make_shared<X11Hotkeys>();
    return hotkeys;
}

const wxEventTypeTag<wxKeyEvent>& hotkey_event_type() {
    // wxGTK has no hot-key event of its own.
    static const wxEventTypeTag<wxKeyEvent> type(wxNewEventType());
    return type;
}

}  // namespace hotkeys
