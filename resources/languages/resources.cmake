# The built-in language files (UTF-8, or UTF-16LE with a byte-order mark).
orvek_resource(LANGUAGE_RES 160 ${CMAKE_CURRENT_LIST_DIR}/english.lng)
orvek_resource(LANGUAGE_RES 175 ${CMAKE_CURRENT_LIST_DIR}/german.lng)
orvek_resource(LANGUAGE_RES 171 ${CMAKE_CURRENT_LIST_DIR}/russian.lng)
