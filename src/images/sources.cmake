# Rendering of the camera pictures and the image export.
target_sources(norvala_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/images/image_render.cpp)
