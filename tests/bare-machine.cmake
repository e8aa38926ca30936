# Makes a configure behave as on a machine with only a compiler, CMake and Ninja: the packages of the tests and
# the benchmark are not found. Used as a toolchain file by the bare-machine step of tests/run-all.sh.
foreach(package GTest benchmark Curses PkgConfig)
  set(CMAKE_DISABLE_FIND_PACKAGE_${package} ON)
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} /nonexistent)
