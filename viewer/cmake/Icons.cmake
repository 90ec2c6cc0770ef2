# The program's icon and the document kinds' icons: drawn as SVG in
# res/icons, with PNGs rendered (rsvg-convert) at the icon theme's sizes in
# res/icons/<size>x<size>. They are staged in the build's share/icons/hicolor,
# which the install step copies; the program's PNGs are also built into the
# program, the icon of its windows before (or without) an installation.
find_package(Qt6 REQUIRED COMPONENTS Core)
get_filename_component(veloran_icon_dir ${CMAKE_CURRENT_LIST_DIR}/../res/icons ABSOLUTE)
set(veloran_hicolor ${CMAKE_BINARY_DIR}/share/icons/hicolor)
# The document kinds' icons are named for their MIME types; the viewer's own
# types (packed and compressed DVI) show the DVI page.
set(veloran_doc_icons application-x-dvi image-tiff application-postscript application-pdf)
set(veloran_own_types application-x-veloran-document application-x-veloran-compressed-dvi)
set(veloran_app_icons)
foreach(size 16 22 24 32 48 64 128 256 scalable)
  if(size STREQUAL "scalable")
    set(src ${veloran_icon_dir})
    set(dst ${veloran_hicolor}/scalable)
    set(ext svg)
  else()
    set(src ${veloran_icon_dir}/${size}x${size})
    set(dst ${veloran_hicolor}/${size}x${size})
    set(ext png)
    list(APPEND veloran_app_icons ${src}/veloran-viewer.png)
  endif()
  configure_file(${src}/veloran-viewer.${ext} ${dst}/apps/veloran-viewer.${ext} COPYONLY)
  foreach(n ${veloran_doc_icons})
    configure_file(${src}/${n}.${ext} ${dst}/mimetypes/${n}.${ext} COPYONLY)
  endforeach()
  foreach(n ${veloran_own_types})
    configure_file(${src}/application-x-dvi.${ext} ${dst}/mimetypes/${n}.${ext} COPYONLY)
  endforeach()
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/icons/ DESTINATION share/icons)
qt_add_resources(VrViewerCore veloran_icons PREFIX /veloran BASE ${veloran_icon_dir} FILES ${veloran_app_icons})
