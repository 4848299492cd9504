# Rendering of the camera pictures and the image export.
target_sources(norvala_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/images/image_render.cpp)

# PNG files of rendered slots, for the programs that write pictures.
find_package(PNG REQUIRED)
add_library(norvala_png STATIC ${CMAKE_CURRENT_SOURCE_DIR}/images/png_file.cpp)
target_link_libraries(norvala_png PUBLIC norvala_core PRIVATE PNG::PNG)
