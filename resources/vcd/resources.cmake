# Placeholder CD-i player files of Video CD images (see README.md here).
orvek_resource(DRIVER_RES 146 ${CMAKE_CURRENT_LIST_DIR}/CDI_VCD.CFG)
orvek_resource(DRIVER_RES 147 ${CMAKE_CURRENT_LIST_DIR}/CDI_TEXT.FNT)
orvek_resource(DRIVER_RES 148 ${CMAKE_CURRENT_LIST_DIR}/CDI_VCD.APP)
orvek_resource(DRIVER_RES 149 ${CMAKE_CURRENT_LIST_DIR}/CDI_IMAG.RTF)
