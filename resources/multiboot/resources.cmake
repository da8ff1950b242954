# The multi-boot CD's boot programs: the El Torito loader (DRIVER_RES 140,
# "loader.bin") and the boot-menu program (DRIVER_RES 141, "mboot.bin"),
# assembled with nasm at build time.
find_program(ORVEK_NASM nasm REQUIRED)
set(multiboot_dir ${CMAKE_CURRENT_LIST_DIR})
set(multiboot_out ${CMAKE_CURRENT_BINARY_DIR}/multiboot)
foreach(program IN ITEMS loader mboot)
  add_custom_command(OUTPUT ${multiboot_out}/${program}.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${multiboot_out}
    COMMAND ${ORVEK_NASM} -f bin -w+all -I ${multiboot_dir}/ -o ${multiboot_out}/${program}.bin
            ${multiboot_dir}/${program}.asm
    DEPENDS ${multiboot_dir}/${program}.asm ${multiboot_dir}/iso9660.inc
    COMMENT "Assembling the multi-boot ${program} program")
endforeach()
add_custom_target(orvek_multiboot_programs DEPENDS ${multiboot_out}/loader.bin ${multiboot_out}/mboot.bin)
orvek_resource(DRIVER_RES 140 ${multiboot_out}/loader.bin)
orvek_resource(DRIVER_RES 141 ${multiboot_out}/mboot.bin)
