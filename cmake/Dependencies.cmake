# Every outside library the engine calls, found once; targets link mw::deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)
find_package(CURL REQUIRED)
# FLTK's own CMake package insists on the fluid tool; the library and header are all we use.
find_library(FLTK_LIBRARY fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
# The model importer of the shape tool (glTF 2.0, OBJ); the engine does not link it.
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)

add_library(mw_deps INTERFACE)
add_library(mw::deps ALIAS mw_deps)
target_include_directories(mw_deps SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(mw_deps INTERFACE
  PkgConfig::SDL PkgConfig::ODE PkgConfig::GLU
  GLEW::GLEW OpenGL::GL ${X11_LIBRARIES}
  ZLIB::ZLIB LibLZMA::LibLZMA PNG::PNG JPEG::JPEG GIF::GIF
  CURL::libcurl ${FLTK_LIBRARY}
  Threads::Threads ${CMAKE_DL_LIBS})

if(MW_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MW_BENCH)
  find_package(benchmark REQUIRED)
endif()
