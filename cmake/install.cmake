# What a host needs: the library, its headers, and the static libraries of the types that they name.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(includeFolder ${CMAKE_INSTALL_INCLUDEDIR}/kelm2)
set(packageFolder ${CMAKE_INSTALL_LIBDIR}/cmake/kelm2)

foreach(folder platform foundation image imagelib imagefiles)
    set_target_properties(kelm_${folder} PROPERTIES EXPORT_NAME ${folder})
    install(TARGETS kelm_${folder} EXPORT kelm2 INCLUDES DESTINATION ${includeFolder})
endforeach()
install(TARGETS kelm2 EXPORT kelm2 INCLUDES DESTINATION ${includeFolder})

foreach(folder platform foundation image imagelib imagefiles
        kelm2/core/api utils/kelm2/kelm2_qt/src/api)
    install(DIRECTORY ${folder}/ DESTINATION ${includeFolder}/${folder}
        FILES_MATCHING PATTERN "*.h")
endforeach()

write_basic_package_version_file(kelm2ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(EXPORT kelm2 NAMESPACE kelm2:: FILE kelm2Targets.cmake DESTINATION ${packageFolder})
install(FILES cmake/kelm2Config.cmake cmake/dependencies.cmake
    ${PROJECT_BINARY_DIR}/kelm2ConfigVersion.cmake DESTINATION ${packageFolder})

# For a host built with ThreadSanitizer: the race that the frame buffer means to have, and Qt's.
install(FILES tests/tsan.supp DESTINATION ${CMAKE_INSTALL_DATADIR}/kelm2)
