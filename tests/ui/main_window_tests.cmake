# Tests of the main window and its output-stage rules. Included from this
# folder's CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Test)

function(zent_add_main_window_qtest name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE zent::ui Qt6::Test zent_warnings)
  target_compile_definitions(${name} PRIVATE ZENT_AMPSIM_PATH="$<TARGET_FILE:zentdsp-ampsim>"
                                             ZENT_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  add_dependencies(${name} zentdsp-ampsim)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

zent_add_main_window_qtest(ui_main_window_rules_test main_window_rules_test.cpp main_window_support.h)
zent_add_main_window_qtest(ui_check_view_test check_view_test.cpp main_window_support.h)
zent_add_main_window_qtest(ui_main_window_amp_test main_window_amp_test.cpp main_window_support.h)
zent_add_gtest(output_stage_tests output_stage_test.cpp)
zent_add_main_window_qtest(ui_design_keeper_test design_keeper_test.cpp main_window_support.h)
