# Debian packages from the install components: `cpack -G DEB` in a build
# folder. Dependencies on other packages come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesmora-ctp)
set(CPACK_PACKAGE_VENDOR "Tesmora")
set(CPACK_PACKAGE_CONTACT "Tesmora developers <developers@tesmora.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tools)
if(NOT TESMORA_CTP_SDK)
  list(APPEND CPACK_COMPONENTS_ALL standin)
endif()
if(TESMORA_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python3)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped binaries, their debug symbols in -dbgsym packages; a shlibs file
# and the ldconfig trigger for the shared library.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_POST_BUILD_SCRIPTS ${TESMORA_ROOT}/packaging/FixDebugPackages.cmake)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The Python module needs libtesmora_ctp.so.1, which the runtime package
# carries, and the library and the sample client the CTP client libraries,
# which the package providing tesmora-ctp-api carries; dpkg-shlibdeps finds
# them in the build tree and names no package for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/exports)
if(NOT TESMORA_CTP_SDK)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/ctpapi)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtesmora-ctp1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${TESMORA_ROOT}/packaging/runtime/triggers")
# The CTP client libraries in the private folder, from the stand-in below or
# from a broker's SDK packaged by scripts/package-sdk.sh.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "tesmora-ctp-api")
set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME libtesmora-ctp-standin)
set(CPACK_DEBIAN_STANDIN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_STANDIN_PACKAGE_PROVIDES "tesmora-ctp-api")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtesmora-ctp-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libc6")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tesmora-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
# The service's user is made by adduser; the example configuration is a conffile.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "adduser, tesmora-ctp-api")
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
  "${TESMORA_ROOT}/packaging/tools/conffiles;${TESMORA_ROOT}/packaging/tools/postinst;${TESMORA_ROOT}/packaging/tools/postrm")
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_PYTHON3_PACKAGE_NAME python3-tesmora)
set(CPACK_DEBIAN_PYTHON3_PACKAGE_SECTION python)
# The interpreter the module was built for; libtesmora_ctp.so.1 comes from
# the runtime package, a component dependency.
set(CPACK_DEBIAN_PYTHON3_PACKAGE_DEPENDS
  "python3 (>= ${TESMORA_PYTHON_VERSION}), python3 (<< ${TESMORA_PYTHON_VERSION}.99)")

include(CPack)
# A synopsis, then the extended description (no semicolons: CMake lists).
cpack_add_component(runtime DISPLAY_NAME "Tesmora CTP adapter library"
  DESCRIPTION "CTP futures trading adapter library\nlibtesmora_ctp.so.1 adapts the CTP futures API to a uniform trading\ninterface and re-serves it to further CTP programs through FTD proxies.\nIt needs CTP client libraries: the stand-in package or a broker's SDK.")
cpack_add_component(standin DISPLAY_NAME "Tesmora stand-in CTP client libraries"
  DESCRIPTION "stand-in CTP client libraries for the Tesmora adapter\nTesmora's own implementation of the CTP client API over FTD, under the\nvendor's library names, in a private folder of libtesmora_ctp. It speaks\nto the simulated front and to FTD proxies. A broker's SDK, packaged with\nscripts/package-sdk.sh, takes its place.")
cpack_add_component(development DISPLAY_NAME "Tesmora CTP development files" DEPENDS runtime
  DESCRIPTION "CTP futures trading adapter library (development files)\nThe public headers, the CMake package and the pkg-config file of\nlibtesmora_ctp, and the stand-in CTP API as an SDK folder.")
cpack_add_component(tools DISPLAY_NAME "Tesmora CTP programs" DEPENDS runtime
  DESCRIPTION "CTP gateway, simulated front and tools\ntesmora-gateway re-serves a CTP front to downstream programs and runs\nas a systemd service per account. tesmora-simfront simulates a front.\ntesmora-sample-client and tesmora-nats-tail are for operators.")
cpack_add_component(python3 DISPLAY_NAME "Tesmora CTP adapters for Python 3" DEPENDS runtime
  DESCRIPTION "CTP futures trading adapters for Python 3\nThe module tesmora: the trade and market adapters of libtesmora_ctp,\ntheir records and listeners, for Python programs.")
