# Small layers for the binding's tests, built beside the test programs in test-layers/: two that bind (A and
# B), one that refuses the interface version, one whose dependency is not installed.
set(tarnel_test_layer_dir ${CMAKE_BINARY_DIR}/test-layers)

function(tarnel_test_layer target source)
    add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/layers/${source})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/layer/include)
    set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${tarnel_test_layer_dir}
                                               SKIP_BUILD_RPATH ON)
    add_dependencies(test_sound ${target})
endfunction()

tarnel_test_layer(tarnel-test-layer-a scripted_layer.cpp)
tarnel_test_layer(tarnel-test-layer-b scripted_layer.cpp)
target_compile_definitions(tarnel-test-layer-b PRIVATE TEST_LAYER_B)
tarnel_test_layer(tarnel-test-layer-version-zero version_zero_layer.cpp)

# The dependency lives in a folder of its own that no loader search includes (and the layer has no RPATH).
add_library(tarnel-test-absent SHARED ${CMAKE_CURRENT_LIST_DIR}/layers/absent_library.cpp)
set_target_properties(tarnel-test-absent PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${tarnel_test_layer_dir}/absent)
tarnel_test_layer(tarnel-test-layer-absent-dependency absent_dependency_layer.cpp)
target_link_libraries(tarnel-test-layer-absent-dependency PRIVATE tarnel-test-absent)

target_compile_definitions(test_sound PRIVATE TARNEL_TEST_LAYER_DIR="${tarnel_test_layer_dir}")

# The same layer with its own search path to the dependency's folder (DT_RUNPATH), for the load order's tests.
tarnel_test_layer(tarnel-test-layer-runpath-dependency absent_dependency_layer.cpp)
target_link_libraries(tarnel-test-layer-runpath-dependency PRIVATE tarnel-test-absent)
set_target_properties(tarnel-test-layer-runpath-dependency PROPERTIES SKIP_BUILD_RPATH OFF
                      BUILD_RPATH ${tarnel_test_layer_dir}/absent)
target_link_options(tarnel-test-layer-runpath-dependency PRIVATE -Wl,--enable-new-dtags)
