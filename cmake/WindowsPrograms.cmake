# The Windows programs, cross-built with MinGW-w64 (included by the top
# CMakeLists.txt once tarvcore and tarvcontrol are defined):
#   TarvLibView.exe  the Win32 views (src/win32) over the controller
#   tarvlib.exe      the command-line front end
#   tarvhandoff.exe  brings the host editor forward and asks it to paste
#                    (run by the X11 viewer under Wine)
# and, for the tests under Wine, the fake host editor tarvfakehost.exe.
# Everything is linked statically, so the programs need no DLL beside them.
enable_language(RC)
# The version resource's numbers (src/win32/version), from project().
file(WRITE ${CMAKE_BINARY_DIR}/generated/TarvVersion.h.new
  "#define TARV_VERSION_NUMBERS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0\n"
  "#define TARV_VERSION_TEXT \"${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0\"\n")
configure_file(${CMAKE_BINARY_DIR}/generated/TarvVersion.h.new ${CMAKE_BINARY_DIR}/generated/TarvVersion.h COPYONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
add_link_options(-static -static-libgcc -static-libstdc++)

# ---- tarvlib.exe ------------------------------------------------------------
file(GLOB TARV_CLI_SOURCES CONFIGURE_DEPENDS src/cli/*.cpp)
tarv_pick_platform_sources(TARV_CLI_SOURCES)
add_executable(tarvlib ${TARV_CLI_SOURCES} src/win32/version/TarvlibVersion.rc)
target_link_libraries(tarvlib PRIVATE tarvcore)

# ---- the stroke font beside the programs (the sample host folder: CMakeLists.txt)
# The font builder runs on the build machine, so it is built with the
# machine's own compiler rather than the cross compiler.
find_program(TARV_BUILD_CXX NAMES g++ c++ REQUIRED)
set(TARV_MKFONT ${CMAKE_BINARY_DIR}/build-tools/mkfont)
add_custom_command(OUTPUT ${TARV_MKFONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-tools
  COMMAND ${TARV_BUILD_CXX} -std=c++17 -O1 -I${CMAKE_SOURCE_DIR}/src
          ${CMAKE_SOURCE_DIR}/tools/mkfont.cpp -o ${TARV_MKFONT}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/mkfont.cpp ${CMAKE_SOURCE_DIR}/src/readers/font/StrokeFontTables.h)
set(TARV_FONT_SOURCE /usr/share/hershey-fonts/futural.jhf)
set(TARV_FONT ${CMAKE_BINARY_DIR}/bin/tarvfont.dat)
add_custom_command(OUTPUT ${TARV_FONT} ${TARV_FONT}.NOTICE
  COMMAND ${TARV_MKFONT} ${TARV_FONT_SOURCE} ${TARV_FONT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${CMAKE_SOURCE_DIR}/tools/HERSHEY-FONTS-NOTICE.txt ${TARV_FONT}.NOTICE
  DEPENDS ${TARV_MKFONT} ${TARV_FONT_SOURCE} ${CMAKE_SOURCE_DIR}/tools/HERSHEY-FONTS-NOTICE.txt)
add_custom_target(strokefont ALL DEPENDS ${TARV_FONT} ${TARV_FONT}.NOTICE)

# ---- the Win32 views and services, and the programs over them ---------------
file(GLOB TARV_WIN32_SOURCES CONFIGURE_DEPENDS src/win32/*.cpp)
list(REMOVE_ITEM TARV_WIN32_SOURCES ${CMAKE_SOURCE_DIR}/src/win32/WinMain.cpp
     ${CMAKE_SOURCE_DIR}/src/win32/HandOffMain.cpp)
add_library(tarvwin32 STATIC ${TARV_WIN32_SOURCES})
target_link_libraries(tarvwin32 PUBLIC tarvcontrol user32 gdi32 comdlg32 comctl32 advapi32)

# The program's icon, drawn on the build machine by tools/mkicon.cpp from
# the shapes of packaging/tarvlibview.svg.
set(TARV_MKICON ${CMAKE_BINARY_DIR}/build-tools/mkicon)
set(TARV_ICON ${CMAKE_BINARY_DIR}/generated/tarvlibview.ico)
add_custom_command(OUTPUT ${TARV_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/build-tools ${CMAKE_BINARY_DIR}/generated
  COMMAND ${TARV_BUILD_CXX} -std=c++17 -O1 ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp -o ${TARV_MKICON}
  COMMAND ${TARV_MKICON} ${TARV_ICON}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp)
add_custom_target(programicon DEPENDS ${TARV_ICON})
set_source_files_properties(src/win32/TarvLibView.rc PROPERTIES
  OBJECT_DEPENDS "${TARV_ICON};${CMAKE_SOURCE_DIR}/src/win32/TarvLibView.manifest")

add_executable(TarvLibView WIN32 src/win32/WinMain.cpp src/win32/TarvLibView.rc
               src/win32/version/TarvLibViewVersion.rc)
add_dependencies(TarvLibView programicon)
target_include_directories(TarvLibView PRIVATE src/win32 ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(TarvLibView PRIVATE tarvwin32)

add_executable(tarvhandoff src/win32/HandOffMain.cpp src/win32/HostWindows.cpp src/win32/version/HandOffVersion.rc)
target_include_directories(tarvhandoff PRIVATE src)
target_link_libraries(tarvhandoff PRIVATE user32)

# ---- test helper: the host editor's stand-in under Wine ---------------------
add_executable(tarvfakehost tests/wine/fake_host_win32.cpp)
target_link_libraries(tarvfakehost PRIVATE user32 gdi32)
add_executable(tarvwinprobe tests/wine/win_probe.cpp)
target_link_libraries(tarvwinprobe PRIVATE user32)
