# cmake -DOBJDUMP=<objdump> -DOBJECT=<fake client object> -P check_conventions.cmake
# On 32-bit Windows the calling convention is in a function's decorated name: the standard call
# carries "@" and the bytes of its arguments, which the function removes itself; the C
# convention carries nothing, the caller removes them. The fake client's exports must be what
# the tests call them as, or a test of the other convention would prove nothing.
execute_process(COMMAND "${OBJDUMP}" -t "${OBJECT}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -t ${OBJECT} failed: ${result}")
endif()
foreach(name _fake_log_to@4 _fake_identity@0 _fake_subtract@8 _fake_speak_text@4 _fake_command@12 _fake_read_bytes)
    if(NOT symbols MATCHES " ${name}\n")
        message(FATAL_ERROR "${OBJECT} defines no ${name}: the fake client's conventions are not the ones its tests name")
    endif()
endforeach()
