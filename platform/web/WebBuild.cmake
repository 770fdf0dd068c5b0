# The browser build: WebAssembly through Emscripten (the web preset).
#
# The libraries come from tools/web-deps.sh, built from Debian's sources into
# a prefix outside the repository. What the browser cannot have is left out
# and replaced by the browser's own services (platform/web): the window and
# test platforms give way to the page, and libcurl to the browser's fetch.

if(DEFINED ENV{ZIMBLE_WEB_CACHE})
  set(zimble_web_cache "$ENV{ZIMBLE_WEB_CACHE}")
else()
  set(zimble_web_cache "$ENV{HOME}/.cache/zimble-web")
endif()
set(ZIMBLE_WEB_PREFIX "${zimble_web_cache}/prefix" CACHE PATH
  "Where tools/web-deps.sh installed the WebAssembly libraries")
if(NOT EXISTS "${ZIMBLE_WEB_PREFIX}/lib/cmake/SDL2")
  message(FATAL_ERROR "No WebAssembly libraries in ${ZIMBLE_WEB_PREFIX}: run tools/web-deps.sh "
    "(or tools/web.sh, which runs it)")
endif()
# SDL2_image decodes PNG and JPEG itself here (its built-in decoder), but its
# package still asks for libpng and libjpeg unless their targets exist.
add_library(PNG::PNG INTERFACE IMPORTED)
add_library(JPEG::JPEG INTERFACE IMPORTED)
# The toolchain looks for packages inside its own sysroot only, which has
# stand-ins for its downloaded ports (SDL2 among them): ours come first.
list(PREPEND CMAKE_FIND_ROOT_PATH "${ZIMBLE_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${ZIMBLE_WEB_PREFIX}")

# Static builds name their targets with -static; the app links the plain names.
foreach(lib SDL2 SDL2_ttf SDL2_image SDL2_mixer)
  find_package(${lib} CONFIG REQUIRED)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

# 128-bit vectors (WebAssembly SIMD): the CPU drawing's blends take the
# same vector code as on x86-64, through the toolchain's SSE2 headers. A
# browser without them takes the build made with this off (tools/web.sh
# makes both; the page picks one).
option(ZIMBLE_WASM_SIMD "Build for browsers with WebAssembly SIMD" ON)
if(ZIMBLE_WASM_SIMD)
  add_compile_options(-msimd128 -msse2)
  add_link_options(-msimd128)
endif()

set(ZIMBLE_OTHER_PLATFORMS platform/sdl platform/headless platform/phone platform/ApplicationMain.cpp)
# The toolkit's pieces built on what the browser build lacks: libcurl's
# transport (the browser platform gives its fetch instead, BrowserTransport),
# the layout engine's document and its HTML limits (pages are shown in the
# browser's own engine instead, BrowserPageHost) and SharedLibrary, which
# opens the desktop's libraries.
set(ZIMBLE_PLATFORM_EXCLUDE toolkit/foundation/HTTPTransferThread.cpp
  toolkit/web/LayoutEngineDocument.cpp toolkit/web/HTMLLimits.cpp
  toolkit/foundation/SharedLibrary.cpp)
# libcurl and litehtml are not linked here: empty stand-ins keep the
# libraries' lists the same on every platform.
add_library(CURL::libcurl INTERFACE IMPORTED)
add_library(litehtml INTERFACE IMPORTED)

function(zimble_web_targets)
  set(web ${CMAKE_SOURCE_DIR}/platform/web)
  # Where the browser's WebGL is software the CPU draws, only what changed.
  target_sources(zimble_platform PRIVATE ${CMAKE_SOURCE_DIR}/platform/sdl/FrameDamage.cpp)

  # The app, and the frame-time benchmark's program on the same platform.
  add_executable(classic-frames ${CMAKE_SOURCE_DIR}/bench/frames/ClassicFramesDelegate.cpp)
  target_link_libraries(classic-frames PRIVATE zimble_platform zimble_app)
  foreach(program zimble classic-frames)
    set_target_properties(${program} PROPERTIES SUFFIX ".js")
    target_link_options(${program} PRIVATE
      -sALLOW_MEMORY_GROWTH=1
      -sINITIAL_MEMORY=64MB
      -sENVIRONMENT=web
      -sFORCE_FILESYSTEM=1
      -sEXPORTED_RUNTIME_METHODS=[FS,ccall,UTF8ToString]
      -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
      -lidbfs.js
      --pre-js ${web}/pre.js
      --js-library ${web}/library.js)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${web}/pre.js ${web}/library.js)
  endforeach()

  # The CPU drawing's bytes under node, which tests/web/raster-bytes.test.mjs
  # compares between the builds with and without SIMD.
  add_executable(raster-bytes ${CMAKE_SOURCE_DIR}/tools/raster-bytes.cpp)
  target_link_libraries(raster-bytes PRIVATE tk_render)
  set_target_properties(raster-bytes PROPERTIES SUFFIX ".js")
  target_link_options(raster-bytes PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1)
endfunction()
