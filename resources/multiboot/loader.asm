; The multi-boot CD's El Torito boot image (no emulation, loaded as four
; 512-byte sectors at 07C0:0000). Finds the menu program "MBOOT.BIN" in the
; root folder of the CD's ISO 9660 volume, loads it at 8000:0000 and starts
; it with the boot drive in DL.
bits 16
org 0

MENU_SEGMENT     equ 0x8000
BUFFER_SEGMENT   equ 0x7000
MENU_MAX_SECTORS equ 30          ; 60 KB: the menu keeps the top of its segment for its stack

    jmp 0x07C0:start             ; some BIOSes enter at 0000:7C00
start:
    cli
    mov ax, cs
    mov ds, ax
    xor ax, ax
    mov ss, ax
    mov sp, 0x7C00
    sti
    cld
    mov [boot_drive], dl

    mov ax, BUFFER_SEGMENT
    mov es, ax
    mov eax, 16                  ; the primary volume descriptor
    call cd_read
    jc fail
    cmp byte [es:0], 1
    jne fail
    cmp dword [es:1], 'CD00'
    jne fail
    mov eax, [es:156 + 2]        ; root directory record: extent, size
    mov ecx, [es:156 + 10]
    mov si, menu_name
    call find_entry
    jc fail
    test bl, 2
    jnz fail
    add ecx, 2047
    shr ecx, 11
    jz fail
    cmp ecx, MENU_MAX_SECTORS
    ja fail
    mov dx, MENU_SEGMENT
.load:
    mov es, dx
    call cd_read
    jc fail
    inc eax
    add dx, 2048 / 16
    dec cx
    jnz .load
    mov dl, [boot_drive]
    jmp MENU_SEGMENT:0

fail:
    mov si, message
.print:
    lodsb
    test al, al
    jz .halt
    mov ah, 0x0E
    mov bx, 7
    int 0x10
    jmp .print
.halt:
    hlt
    jmp .halt

message:    db "Multi-boot loader: can't load MBOOT.BIN", 13, 10, 0
menu_name:  db "MBOOT.BIN", 0
boot_drive: db 0

%include "iso9660.inc"

    times 2048 - ($ - $$) db 0
