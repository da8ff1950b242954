# The boot code of new floppy images, assembled at build time.
set(ORVEK_FAT_BOOT_STUB ${CMAKE_CURRENT_BINARY_DIR}/fat_boot_stub.bin)
add_custom_command(OUTPUT ${ORVEK_FAT_BOOT_STUB}
  COMMAND nasm -f bin -o ${ORVEK_FAT_BOOT_STUB} ${CMAKE_CURRENT_LIST_DIR}/boot_stub.asm
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/boot_stub.asm
  COMMENT "Assembling the floppy boot code")
orvek_resource(FAT_BOOT 1 ${ORVEK_FAT_BOOT_STUB})
