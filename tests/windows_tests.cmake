# The Windows tests, run under Wine: the core's unit tests, then the saver itself. They share one
# Wine prefix, booted by the run's first test, and take turns in it.
set(wine_scripts ${CMAKE_CURRENT_SOURCE_DIR}/wine)

add_test(NAME wine_prefix
         COMMAND bash -c "source ${wine_scripts}/wine.sh && wine_boot_prefix ${GLIMMERFALL_WINEPREFIX}")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600 RESOURCE_LOCK wine)
add_test(NAME wine_prefix_stop
         COMMAND bash -c "source ${wine_scripts}/wine.sh && wineserver_stop ${GLIMMERFALL_WINEPREFIX}")
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine RESOURCE_LOCK wine)

# The whole suite in one Wine process: proof that the core behaves the same on Windows.
add_test(NAME core_tests_windows COMMAND core_tests --gtest_brief=1)
set_tests_properties(core_tests_windows PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                                   TIMEOUT 300)

# A stand-in for the display settings dialog: the host window of the preview.
add_executable(preview_host wine/preview_host.cpp)
target_link_libraries(preview_host PRIVATE user32 gdi32)

# The baseline of bench/measure_saver_wine.sh: a full-screen black window that does nothing else.
add_executable(empty_window wine/empty_window.cpp)
target_link_libraries(empty_window PRIVATE user32 gdi32)

# Ends a process tree as the task manager does.
add_executable(end_tree wine/end_tree.cpp)

# The saver under Wine; the tests take turns in the prefix.
add_test(NAME wine_saver
         COMMAND bash ${wine_scripts}/saver_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:preview_host> ${PROJECT_SOURCE_DIR}/data
                 $<TARGET_FILE:end_tree>)
set_tests_properties(wine_saver PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 400
                                           LABELS integration)
add_test(NAME wine_preview
         COMMAND bash ${wine_scripts}/preview_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:preview_host>)
set_tests_properties(wine_preview PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 300
                                             LABELS integration)
add_test(NAME wine_scenes_music
         COMMAND bash ${wine_scripts}/scenes_music_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(wine_scenes_music PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                                  TIMEOUT 400 LABELS integration)

add_test(NAME wine_fault_matrix
         COMMAND bash ${wine_scripts}/fault_matrix_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(wine_fault_matrix PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                                  TIMEOUT 400 LABELS integration)

# The Windows layer's own translations, under Wine.
add_executable(win32_tests win32_test.cpp)
target_link_libraries(win32_tests PRIVATE glimmerfall_win32 winmm GTest::gtest_main)
target_compile_definitions(win32_tests PRIVATE GLIMMERFALL_TEST_DATA="Z:${PROJECT_SOURCE_DIR}/data")
add_test(NAME win32_tests COMMAND win32_tests --gtest_brief=1)
set_tests_properties(win32_tests PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 120)
# Its tests of windows (skipped above, with no display) on an X server of their own.
add_test(NAME win32_window_tests
         COMMAND bash ${wine_scripts}/with_display.sh ${GLIMMERFALL_WINEPREFIX}
                 $<TARGET_FILE:win32_tests> --gtest_brief=1 --gtest_filter=Win32DpiChange.*:Win32SaverWindowLabels.*)
set_tests_properties(win32_window_tests PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                                   TIMEOUT 120)

# The configuration dialog and the feedback program under Wine, looked at through window_probe
# and driven through the X server. The offline path of the feedback program runs with a stand-in
# wininet.dll that the test puts beside a copy of the program.
add_executable(window_probe wine/window_probe.cpp)
target_link_libraries(window_probe PRIVATE glimmerfall_win32)
add_library(offline_wininet SHARED wine/offline_wininet.cpp)
set_target_properties(offline_wininet PROPERTIES OUTPUT_NAME wininet PREFIX "")
add_test(NAME wine_setup_dialog
         COMMAND bash ${wine_scripts}/setup_dialog_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:window_probe> ${GLIMMERFALL_MAKER_WEB_HOST})
add_test(NAME wine_feedback
         COMMAND bash ${wine_scripts}/feedback_test.sh $<TARGET_FILE:feedback>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:window_probe>
                 $<TARGET_FILE:offline_wininet> ${GLIMMERFALL_MAKER_WEB_HOST})
set_tests_properties(wine_setup_dialog wine_feedback PROPERTIES FIXTURES_REQUIRED wine
                     RESOURCE_LOCK wine TIMEOUT 400 LABELS integration)

# The dialog, the feedback window and the saver at 144 dots per inch, in a copy of the prefix.
add_test(NAME wine_hidpi
         COMMAND bash ${wine_scripts}/hidpi_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:window_probe> $<TARGET_FILE:feedback>
                 $<TARGET_FILE:offline_wininet> ${PROJECT_SOURCE_DIR}/resources/start.bmp)
set_tests_properties(wine_hidpi PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 300
                                           LABELS integration)

# Two monitors side by side on the dummy Xorg server: covered, ended from either, given back whole.
add_test(NAME wine_monitors
         COMMAND bash ${wine_scripts}/monitors_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:window_probe>)
set_tests_properties(wine_monitors PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT 400
                                              LABELS integration)

# The release under Wine: packaging/windows/build.sh makes the signed installer and the portable zip
# from this tree; the test installs, upgrades, runs and uninstalls, judging by what is on disk and
# in the registry.
add_test(NAME wine_installer
         COMMAND bash ${wine_scripts}/installer_test.sh ${PROJECT_BINARY_DIR} ${GLIMMERFALL_WINEPREFIX}
                 $<TARGET_FILE:window_probe> $<TARGET_FILE:offline_wininet>
                 ${GLIMMERFALL_MAKER_WEB_HOST})
set_tests_properties(wine_installer PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                               TIMEOUT 400 LABELS integration)

# The cross-build steps as written: only the .scr built, then `cmake --install`.
add_test(NAME windows_install_tree
         COMMAND bash ${wine_scripts}/install_tree_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(windows_install_tree PROPERTIES RESOURCE_LOCK wine TIMEOUT 300)

# The programs beside libraries planted under the names of the system libraries they use: none of
# them is ever loaded, and the programs work as before.
add_library(planted_library SHARED wine/planted_library.cpp)
set_target_properties(planted_library PROPERTIES PREFIX "")
add_test(NAME wine_safe_loading
         COMMAND bash ${wine_scripts}/safe_loading_test.sh $<TARGET_FILE:glimmerfall_scr>
                 $<TARGET_FILE:feedback> ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:window_probe>
                 $<TARGET_FILE:planted_library> ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(wine_safe_loading PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                                  TIMEOUT 300 LABELS integration)

# The saver in a user folder whose name holds letters outside the ANSI code page, with a Cyrillic
# message.
add_test(NAME wine_any_folder
         COMMAND bash ${wine_scripts}/any_folder_test.sh $<TARGET_FILE:glimmerfall_scr>
                 ${GLIMMERFALL_WINEPREFIX} $<TARGET_FILE:window_probe> ${PROJECT_SOURCE_DIR}/data)
set_tests_properties(wine_any_folder PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
                                                TIMEOUT 300 LABELS integration)
