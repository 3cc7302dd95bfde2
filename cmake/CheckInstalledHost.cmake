# Run by CTest: installs the build into a temporary prefix and builds hosts against that package alone
# (as a stranger's project would): the examples through find_package(Corvane) (among them a record host
# for each spelling of a record's value list and an array host for each spelling of an array), the
# README's host through
# pkg-config with GCC and again with clang, each run and its version checked against the project's.
# It also checks the installed files a host relies on (versioned shared libraries, headers without
# non-ASCII literals, a pkg-config line that forces no flag) and that a host configures without Qt 6.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSANITIZE=ON|OFF -DVERSION=x.y.z [-DCCACHE=...]
#         -P CheckInstalledHost.cmake
set(work ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/run)
set(prefix ${work}/prefix)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

# Runs a built hello_map in an empty folder; it must print the project's version and the layer name it
# gave in UTF-8, converted to GBK and back (a host whose text went in unconverted prints it garbled).
function(run_hello what program)
  set(dir ${work}/run/${what})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${ARGN} ${program}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${what}: ${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^Corvane ${VERSION}: layer 湖泊, 5 objects loaded, picture hello.png")
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  foreach(f hello.map lakes.LYR hello.png)
    if(NOT EXISTS ${dir}/${f})
      message(FATAL_ERROR "${what} wrote no ${f}")
    endif()
  endforeach()
endfunction()

# The README's example is the file itself, byte for byte.
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/examples/hello_map/hello_map.cpp hello)
string(FIND "${readme}" "${hello}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show examples/hello_map/hello_map.cpp as it is")
endif()
# So is its save through CDocument: the part of examples/map_document between its README marks.
file(READ ${SOURCE_DIR}/examples/map_document/map_document.cpp document)
string(REGEX MATCH "// README begins[^\n]*\n(.*)// README ends\n" found "${document}")
string(FIND "${readme}" "${CMAKE_MATCH_1}" at)
if(NOT found OR at EQUAL -1)
  message(FATAL_ERROR "README.md does not show the save through CDocument of examples/map_document as it is")
endif()

# And its whole map drawn layer by layer: the part of examples/draw_map between its README marks.
file(READ ${SOURCE_DIR}/examples/draw_map/draw_map.cpp drawing)
string(REGEX MATCH "// README begins[^\n]*\n(.*)// README ends\n" found "${drawing}")
string(FIND "${readme}" "${CMAKE_MATCH_1}" at)
if(NOT found OR at EQUAL -1)
  message(FATAL_ERROR "README.md does not show the whole map drawn by examples/draw_map as it is")
endif()

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Every installed library carries the version in its file name and its SONAME the major version.
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
file(GLOB libs RELATIVE ${prefix}/lib ${prefix}/lib/*.so)
if(NOT libs)
  message(FATAL_ERROR "no shared library installed in ${prefix}/lib")
endif()
foreach(lib ${libs})
  if(NOT EXISTS ${prefix}/lib/${lib}.${VERSION} OR NOT EXISTS ${prefix}/lib/${lib}.${major})
    message(FATAL_ERROR "${lib} is installed without ${lib}.${VERSION} and ${lib}.${major}")
  endif()
endforeach()
find_program(READELF readelf)
if(READELF)
  execute_process(COMMAND ${READELF} -d ${prefix}/lib/libCorvane.so OUTPUT_VARIABLE dyn)
  if(NOT dyn MATCHES "soname: \\[libCorvane\\.so\\.${major}\\]")
    message(FATAL_ERROR "libCorvane.so has no versioned SONAME:\n${dyn}")
  endif()
endif()

# The installed headers as a host gets them (the generated version header among them).
if(NOT EXISTS ${prefix}/include/corvane/core/CorvaneVersion.h)
  message(FATAL_ERROR "core/CorvaneVersion.h is not installed")
endif()
find_program(PYTHON3 python3 REQUIRED)
run_step("no non-ASCII literal in an installed header"
         ${PYTHON3} ${SOURCE_DIR}/scripts/gbk-escape.py --check ${prefix}/include)

# A sanitized library needs a sanitized host; a Release install needs nothing but the package.
set(flags "")
set(san "")
if(SANITIZE)
  set(san -fsanitize=address,undefined)
  set(flags -DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
if(CCACHE)
  list(APPEND flags -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE})
endif()
run_step("configure the examples" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${work}/examples
         -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Debug ${flags})
run_step("build the examples" ${CMAKE_COMMAND} --build ${work}/examples -j 2)
run_hello("hello_map (CMake)" ${work}/examples/hello_map)

# The record hosts, one per spelling of a record's value list: each writes, reads and labels records.
foreach(form ref default)
  set(dir ${work}/run/record_values_${form})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${work}/examples/record_values_${form}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "record_values_${form}:\n${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "record north, 12.5 / north, 12.5\n.*batch west, 4.5\n.*label north 12.5 m\n.*: ok\n")
    message(FATAL_ERROR "record_values_${form} failed (${rc}):\n${out}\n${err}")
  endif()
endforeach()

# map_document saves a map of two layers through CDocument, opens it, and sees a save refused at a
# read-only map file leave the saved map and layers as they were.
set(dir ${work}/run/map_document)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${work}/examples/map_document
                WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "map_document:\n${out}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^saved city/city.map: roads 3, lakes 2\nread-only map: not saved \\([^)]+\\); on disk: roads 3, lakes 2\nsaved again: roads 4, lakes 2\n")
  message(FATAL_ERROR "map_document failed (${rc}):\n${out}\n${err}")
endif()
foreach(f city.map roads.LYR lakes.LYR)
  if(NOT EXISTS ${dir}/city/${f})
    message(FATAL_ERROR "map_document wrote no city/${f}")
  endif()
endforeach()

# The array hosts, one per spelling of an array (CArray<T>, CArray<T, T>, CArray<T, T&>): each passes its
# arrays to the classification, colour-list, mosaic, character-position and line-labelling calls.
foreach(form default value ref)
  set(dir ${work}/run/array_spellings_${form})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${work}/examples/array_spellings_${form}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "array_spellings_${form}:\n${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "classes 3, breaks 100 250.5, colour of 300 0000ff\n.*seam 2 points, last at 501200.0, 3000900.0\n.*characters at x 0 and 35, 25 wide, 20 high\n.*uneven lists 0, even lists 1\n.*: ok\n")
    message(FATAL_ERROR "array_spellings_${form} failed (${rc}):\n${out}\n${err}")
  endif()
endforeach()

# real_world_map on files GDAL writes, in UTM zone 50 at a northing of 4,000 km, made by the example's
# own make_inputs.sh: an RGB GeoTIFF (200 x 100 pixels of 30 m) and a 16-bit signed BIL with NODATA
# (30 x 30 nodes of 100 m, heights from -5 m up). The library must place each as gdal_translate was
# told to, keep the heights' sign, and keep the placement through a save and a load. An image's bounds
# run from its south-west corner over its extent, the index of its last pixel: 199 x 99 pixels of 30 m
# here. The inputs are only read: the BIL's header, which names no HZoom, stays as GDAL wrote it.
set(rw ${work}/run/real_world)
file(MAKE_DIRECTORY ${rw})
find_program(GDAL_TRANSLATE gdal_translate REQUIRED)
run_step("make_inputs.sh: an RGB GeoTIFF and an Int16 BIL" sh ${SOURCE_DIR}/examples/real_world_map/make_inputs.sh ${rw})
file(READ ${rw}/dem.hdr header_before)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${work}/examples/real_world_map
                        image.tif dem.bil
                WORKING_DIRECTORY ${rw} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "real_world_map:\n${out}")
foreach(expected
    "image: origin \\(0, 3000000\\) m, ground \\(500000.0, 3997000.0\\) - \\(505970.0, 3999970.0\\) m"
    "dem: copied to real_world/dem.bil, HZoom 1 set in the copy's header"
    "dem: origin \\(0, 3000000\\) m, ground \\(503000.0, 3997000.0\\) - \\(506000.0, 4000000.0\\) m"
    "dem: elevations -5.0 - 140.0 m"
    "loaded image: origin \\(0, 3000000\\) m, ground \\(500000.0, 3997000.0\\) - \\(505970.0, 3999970.0\\) m"
    "loaded dem: origin \\(0, 3000000\\) m, ground \\(503000.0, 3997000.0\\) - \\(506000.0, 4000000.0\\) m"
    "picture real_world/real_world.png 3032 x 600: the image and the DEM side by side at 1:50000, a close-up at 1:12500: written")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "real_world_map (${rc}) does not say \"${expected}\":\n${out}\n${err}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "real_world_map failed (${rc}):\n${out}\n${err}")
endif()
file(READ ${rw}/dem.hdr header_after)
if(NOT header_after STREQUAL header_before)
  message(FATAL_ERROR "real_world_map changed its input dem.hdr:\n${header_before}\n->\n${header_after}")
endif()
foreach(f real_world.map image.LYR dem.LYR tracts.LYR real_world.png dem.bil dem.hdr dem.prj)
  if(NOT EXISTS ${rw}/real_world/${f})
    message(FATAL_ERROR "real_world_map wrote no real_world/${f}")
  endif()
endforeach()

# draw_map draws that map whole, each layer through the Draw of its kind: the image and the DEM fitted
# together (6 x 3 km) on 600 pixels, the tracts over them.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${work}/examples/draw_map
                        real_world/real_world.map whole.png 600
                WORKING_DIRECTORY ${rw} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "draw_map:\n${out}")
foreach(expected "layer 0 \"影像\": image" "layer 1 \"高程\": DEM" "layer 2 \"普查区\": vector"
                 "3 layers drawn at 1:100000 into whole.png, 600 x 300: written")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "draw_map (${rc}) does not say \"${expected}\":\n${out}\n${err}")
  endif()
endforeach()
if(NOT rc EQUAL 0 OR NOT EXISTS ${rw}/whole.png)
  message(FATAL_ERROR "draw_map failed (${rc}):\n${out}\n${err}")
endif()

# The same program on a country-sized pair (an image of 1,500 x 1,200 km in cells of 25 km, a DEM of
# 900 x 750 km over its south-east): the view is fitted to the two, at 1:12,500,000, where a fixed
# 1:50,000 would have asked for a picture of 300,000 pixels.
set(rw ${work}/run/real_world_country)
file(MAKE_DIRECTORY ${rw})
set(asc "ncols 60\nnrows 48\nxllcorner 100000\nyllcorner 2500000\ncellsize 25000\n")
foreach(r RANGE 47)
  set(row "")
  foreach(c RANGE 59)
    math(EXPR v "(${c} * 4 + ${r} * 5) % 256")
    string(APPEND row "${v} ")
  endforeach()
  string(APPEND asc "${row}\n")
endforeach()
file(WRITE ${rw}/image.asc "${asc}")
set(asc "ncols 30\nnrows 25\nxllcorner 700000\nyllcorner 2500000\ncellsize 30000\nNODATA_value -9999\n")
foreach(r RANGE 24)
  set(row "")
  foreach(c RANGE 29)
    math(EXPR v "${c} * 100 + ${r} * 40")
    string(APPEND row "${v} ")
  endforeach()
  string(APPEND asc "${row}\n")
endforeach()
file(WRITE ${rw}/dem.asc "${asc}")
run_step("gdal_translate a country-sized GeoTIFF" ${GDAL_TRANSLATE} -q -of GTiff -ot Byte -b 1 -b 1 -b 1
         -co PHOTOMETRIC=RGB -a_srs EPSG:32650 ${rw}/image.asc ${rw}/image.tif)
run_step("gdal_translate a country-sized BIL" ${GDAL_TRANSLATE} -q -of EHdr -ot Int16 -a_srs EPSG:32650 ${rw}/dem.asc
         ${rw}/dem.bil)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/lib" ${work}/examples/real_world_map
                        image.tif dem.bil
                WORKING_DIRECTORY ${rw} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "real_world_map, a country:\n${out}")
foreach(expected
    "loaded image: origin \\(0, 2000000\\) m, ground \\(100000.0, 2500000.0\\) - \\(1575000.0, 3675000.0\\) m"
    "loaded dem: origin \\(0, 2000000\\) m, ground \\(700000.0, 2500000.0\\) - \\(1600000.0, 3250000.0\\) m"
    "picture real_world/real_world.png 3372 x 940: the image and the DEM side by side at 1:12500000, a close-up at 1:3125000: written")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "real_world_map on a country-sized pair (${rc}) does not say \"${expected}\":\n${out}\n${err}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "real_world_map on a country-sized pair failed (${rc}):\n${out}\n${err}")
endif()

# A machine without Qt 6's development files: the examples still configure (the screen host is left
# out), and only a host that requires the Screen component is refused, saying why.
run_step("configure the examples without Qt 6" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${work}/examples-noqt
         -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON)
file(WRITE ${work}/screen-host/CMakeLists.txt "cmake_minimum_required(VERSION 3.16)
project(ScreenHost NONE)
find_package(Corvane REQUIRED COMPONENTS Screen)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${work}/screen-host -B ${work}/screen-host/build
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "Corvane component Screen: (Qt 6 Widgets|this package was built without Qt 6)")
  message(FATAL_ERROR "a host requiring Screen without Qt 6 was not refused as it should be (${rc}):\n${out}\n${err}")
endif()
message(STATUS "a host requiring Screen without Qt 6 is refused: ok")

# pkg-config: a compile line that states where things are and forces no standard or character set, so a
# C++20 host stays C++20; built by GCC, and by clang, which has no -fexec-charset at all.
find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB pcdirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
string(REPLACE ";" ":" pcpath "${pcdirs}")
set(ENV{PKG_CONFIG_PATH} "${pcpath}")
execute_process(COMMAND ${PKG_CONFIG} --modversion corvane OUTPUT_VARIABLE pcversion OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs corvane RESULT_VARIABLE rc OUTPUT_VARIABLE line
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT pcversion STREQUAL VERSION OR line MATCHES "-std=|-fexec-charset"
   OR NOT line MATCHES "-lcorvane_afx")
  message(FATAL_ERROR "pkg-config corvane ${pcversion}: ${line}")
endif()
separate_arguments(args UNIX_COMMAND "${line}")
run_step("compile with pkg-config (C++20)" c++ -std=c++20 ${san} ${SOURCE_DIR}/examples/hello_map/hello_map.cpp ${args}
         -o ${work}/hello_map_pc)
run_hello("hello_map (pkg-config)" ${work}/hello_map_pc)

find_program(CLANGXX clang++ REQUIRED)
run_step("compile with clang" ${CLANGXX} -std=c++17 -Wall -Wextra ${SOURCE_DIR}/examples/hello_map/hello_map.cpp ${args}
         -o ${work}/hello_map_clang)
# clang's program is not sanitized; a sanitized library then needs GCC's sanitizer run time loaded first.
set(preload "")
if(SANITIZE)
  execute_process(COMMAND c++ -print-file-name=libasan.so OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(preload "LD_PRELOAD=${asan}")
endif()
run_hello("hello_map (clang)" ${work}/hello_map_clang ${preload})

# Every installed header, in one translation unit as a host that includes them all, compiles without a
# warning under GCC and clang, C++17 and C++20, with -Wall -Wextra: a host building with -Werror can
# include any of them. The screen's headers join when Qt 6 Widgets is there to compile them against.
set(every_header ${work}/every_header.cpp)
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include/corvane ${prefix}/include/corvane/*.h)
list(SORT installed_headers)
execute_process(COMMAND ${PKG_CONFIG} --cflags Qt6Widgets RESULT_VARIABLE qt_rc OUTPUT_VARIABLE qt_line
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
separate_arguments(qt_args UNIX_COMMAND "${qt_line}")
set(content "")
foreach(h ${installed_headers})
  if(h MATCHES "^afxqt/" AND NOT qt_rc EQUAL 0)
    continue()
  endif()
  string(APPEND content "#include <${h}>\n")
endforeach()
file(WRITE ${every_header} "${content}")
if(NOT qt_rc EQUAL 0)
  set(qt_args "")
endif()
execute_process(COMMAND ${PKG_CONFIG} --cflags corvane OUTPUT_VARIABLE cflags_line OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(cflags UNIX_COMMAND "${cflags_line}")
foreach(compiler c++ ${CLANGXX})
  foreach(std c++17 c++20)
    run_step("every installed header, ${compiler} -std=${std} -Wall -Wextra -Werror"
             ${compiler} -std=${std} -Wall -Wextra -Werror -fsyntax-only ${cflags} ${qt_args} ${every_header})
  endforeach()
endforeach()
