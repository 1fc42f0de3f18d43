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
if(TESMORA_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python3)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The Python module needs libtesmora_ctp.so.1 and the sample client the
# stand-in client libraries, which the runtime package carries;
# dpkg-shlibdeps finds them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/exports)
if(NOT TESMORA_CTP_SDK)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/ctpapi)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtesmora-ctp1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtesmora-ctp-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tesmora-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
# The service's user is made by adduser; the example configuration is a conffile.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "adduser")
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
cpack_add_component(runtime DISPLAY_NAME "Tesmora CTP adapter library"
  DESCRIPTION "libtesmora_ctp.so.1 and the stand-in CTP client libraries")
cpack_add_component(development DISPLAY_NAME "Tesmora CTP development files" DEPENDS runtime
  DESCRIPTION "Public headers, CMake package, pkg-config file and the stand-in CTP SDK")
cpack_add_component(tools DISPLAY_NAME "Tesmora CTP programs" DEPENDS runtime
  DESCRIPTION "tesmora-gateway, tesmora-simfront, tesmora-sample-client and tesmora-nats-tail")
cpack_add_component(python3 DISPLAY_NAME "Tesmora CTP adapters for Python 3" DEPENDS runtime
  DESCRIPTION "The Python module tesmora: the trade and market adapters, their records and listeners")
