# Windows programs: the manifest (long paths, the Windows versions they
# know), and for the programs without Qt the C and C++ runtimes linked in,
# so that each .exe runs on its own.
set(VANTREL_WINDOWS_RESOURCES ${PROJECT_SOURCE_DIR}/packaging/windows/vantrel.rc)

function(vantrel_windows_program target)
  target_sources(${target} PRIVATE ${VANTREL_WINDOWS_RESOURCES})
endfunction()

function(vantrel_static_runtime target)
  if(MINGW)
    target_link_options(${target} PRIVATE -static)
  elseif(MSVC)
    set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  endif()
endfunction()
