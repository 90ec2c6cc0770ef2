# The command-line test runs the built program.
if(VELORAN_TESTS)
  cmake_language(DEFER CALL add_dependencies viewer_app_CommandLineTest VrViewer)
endif()
