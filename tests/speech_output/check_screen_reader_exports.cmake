# cmake -DOBJDUMP=<objdump> -DOBJECT=<fake reader object> -DLIBRARY=<fake reader DLL> -P check_screen_reader_exports.cmake
# For a 32-bit Windows build of fake_screen_reader_client.cpp. The calling convention shows in a
# function's decorated name: the standard call carries "@" and the bytes of its arguments, the C
# convention nothing. PC Talker's exports must be of the C convention and all others standard
# calls, and the library must export them undecorated, the names the back ends ask for.
set(standard_calls
    fake_log_to@4 fake_answer@8
    nvdaController_testIfRunning@0 nvdaController_speakText@4 nvdaController_brailleMessage@4
    nvdaController_cancelSpeech@0
    SA_IsRunning@0 SA_SayW@4 SA_BrlShowTextW@4
    DolAccess_GetSystem@0 DolAccess_Command@12 DolAccess_Action@4
    InitTTS@8 GetSpeakState@0 Speak@8 StopSpeak@0)
set(c_calls PCTKStatus PCTKPRead PCTKVReset)

execute_process(COMMAND "${OBJDUMP}" -t "${OBJECT}" OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -t ${OBJECT} failed: ${result}")
endif()
foreach(name ${standard_calls} ${c_calls})
    if(NOT symbols MATCHES " _${name}\n")
        message(FATAL_ERROR "${OBJECT} defines no _${name}: the fake's conventions are not the readers'")
    endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${result}")
endif()
if(headers MATCHES "\\] [A-Za-z_]+@[0-9]+\n")
    message(FATAL_ERROR "${LIBRARY} exports decorated names")
endif()
foreach(name ${standard_calls} ${c_calls})
    string(REGEX REPLACE "@[0-9]+$" "" export ${name})
    if(NOT headers MATCHES "\\] ${export}\n")
        message(FATAL_ERROR "${LIBRARY} does not export ${export}")
    endif()
endforeach()
