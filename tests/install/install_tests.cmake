# The install tree and the Debian package, checked from the built program (tests/install/install_test.py).
set(tarnel_install_test ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/install_test.py
    --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR} --fixtures ${TARNEL_FIXTURES}
    --cmake ${CMAKE_COMMAND} --cpack ${CMAKE_CPACK_COMMAND})
add_test(NAME InstallShippedFiles COMMAND ${tarnel_install_test} ShippedFiles)
add_test(NAME InstallPrefix COMMAND ${tarnel_install_test} PrefixInstall)
add_test(NAME InstallDebianPackage COMMAND ${tarnel_install_test} DebianPackage)
set_tests_properties(InstallShippedFiles InstallPrefix InstallDebianPackage PROPERTIES TIMEOUT 600)
