# pocketsphinx 5prealpha from Debian. Its pkg-config file names the folder
# /usr/include/sphinxbase, which Debian does not ship (sphinxbase's headers
# live in the multiarch include folder), and CMake refuses an imported target
# with a missing include folder: only the folders that exist are kept.
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx)
add_library(ottavel_pocketsphinx INTERFACE)
foreach(folder IN LISTS POCKETSPHINX_INCLUDE_DIRS)
    if(IS_DIRECTORY ${folder})
        target_include_directories(ottavel_pocketsphinx SYSTEM INTERFACE ${folder})
    endif()
endforeach()
target_link_libraries(ottavel_pocketsphinx INTERFACE ${POCKETSPHINX_LINK_LIBRARIES})
# Where pocketsphinx-en-us installs the US English model.
pkg_get_variable(pocketsphinx_model_dir pocketsphinx modeldir)
target_compile_definitions(ottavel_pocketsphinx INTERFACE
    OTTAVEL_POCKETSPHINX_MODEL_DIR="${pocketsphinx_model_dir}/en-us")
