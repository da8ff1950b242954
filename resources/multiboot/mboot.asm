; The boot-menu program of a multi-boot CD, started by the loader at
; 8000:0000 with the CD's drive in DL. It reads the script "MBOOT.MBT" from
; the CD's root folder and runs it line by line:
;   :label            a place for goto
;   cls               clear the screen
;   print [text]      show a line
;   getkey [s [key]]  wait for a key; after s seconds act as if key was hit
;   onkey key goto l  go to :l when the last key was key
;   goto l            go to :l
;   cd folder         enter a folder of the CD
;   run file          start a boot image of the current folder: a floppy-size
;                     image with floppy emulation, an image with a partition
;                     table with hard-disk emulation, anything else as a
;                     no-emulation program at 0000:7C00
;   boot drive        start BIOS drive (hex: 0 A:, 80 first hard disk)
;   reboot            restart the machine
; A command that fails prints why and the script goes on with its next line.
;
; Memory: this program and its stack fill segment 8000; the script sits at
; 9000:0000; directory sectors pass through 7000:0000. Emulated disks are
; served by an INT 13h handler copied to the top of base memory, which is
; taken off the BIOS's memory size so that the started system leaves it be.
bits 16
cpu 386
org 0

SCRIPT_SEGMENT  equ 0x9000
SCRIPT_MAX      equ 0xE000          ; below the extended BIOS data area
DIR_SEGMENT     equ 0x7000
LINE_MAX        equ 256
NOEMU_SEGMENT   equ 0x07C0
NOEMU_MAX       equ 0x80000 - 0x7C00 ; up to this program
HOOK_KB         equ 3

section .text
    cli
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0xFFF0
    xor ax, ax
    mov fs, ax                      ; FS: the interrupt table and BIOS data
    sti
    cld
    mov [boot_drive], dl

    mov ax, DIR_SEGMENT
    mov es, ax
    mov eax, 16
    call cd_read
    jc no_script
    mov eax, [es:156 + 2]
    mov ecx, [es:156 + 10]
    mov [root_lba], eax
    mov [root_size], ecx
    call enter_root

    mov si, script_name
    call find_entry
    jc no_script
    test bl, 2
    jnz no_script
    cmp ecx, SCRIPT_MAX - 1
    jb .size_ok
    mov ecx, SCRIPT_MAX - 1
.size_ok:
    mov [script_size], cx
    add ecx, 2047
    shr ecx, 11
    mov dx, SCRIPT_SEGMENT
.load:
    jcxz .loaded
    mov es, dx
    call cd_read
    jc no_script
    inc eax
    add dx, 2048 / 16
    dec cx
    jmp .load
.loaded:
    mov ax, SCRIPT_SEGMENT
    mov es, ax
    mov bx, [script_size]
    mov byte [es:bx], 0
    mov word [pc], 0

main_loop:
    call next_line
    jc script_end
    call run_line
    jmp main_loop

script_end:
    hlt
    jmp script_end

no_script:
    mov si, msg_no_script
    call print_line
    jmp script_end

; ---------------------------------------------------------------------------
; The script

; next_line: copies the line at [pc] into line_buffer (a longer line is cut,
; its rest passed over) and moves pc behind it. CF set at the script's end.
next_line:
    push es
    mov ax, SCRIPT_SEGMENT
    mov es, ax
    mov si, [pc]
    cmp byte [es:si], 0
    je .end
    mov di, line_buffer
    xor cx, cx
.copy:
    mov al, [es:si]
    test al, al
    jz .done
    inc si
    cmp al, 13
    je .line_end
    cmp al, 10
    je .done
    cmp cx, LINE_MAX - 1
    jae .copy
    mov [di], al
    inc di
    inc cx
    jmp .copy
.line_end:
    cmp byte [es:si], 10
    jne .done
    inc si
.done:
    mov byte [di], 0
    mov [pc], si
    pop es
    clc
    ret
.end:
    pop es
    stc
    ret

; run_line: runs the command in line_buffer.
run_line:
    push cs
    pop es
    mov si, line_buffer
    cmp byte [si], 0
    je .out
    cmp byte [si], ':'
    je .out
    call split_word                 ; SI = command, DI = the rest
    mov bx, commands
.find:
    mov dx, [bx]
    test dx, dx
    jz .out
    push di
    mov di, dx
    call text_equal
    pop di
    je .run
    add bx, 4
    jmp .find
.run:
    jmp [bx + 2]
.out:
    ret

; split_word: ends the word at SI (at its first blank) and points DI at
; what follows that blank (or at the terminating zero).
split_word:
    mov di, si
.scan:
    mov al, [di]
    test al, al
    jz .out
    cmp al, ' '
    je .cut
    inc di
    jmp .scan
.cut:
    mov byte [di], 0
    inc di
.out:
    ret

; next_word: the next blank-separated word of the text at DI: SI = the word
; (zero-terminated, empty when none), DI = behind it.
next_word:
    cmp byte [di], ' '
    jne .start
    inc di
    jmp next_word
.start:
    mov si, di
    call split_word
    ret

; text_equal: ZF set when the texts at SI and DI are equal.
text_equal:
    push si
    push di
.next:
    mov al, [si]
    cmp al, [di]
    jne .out
    test al, al
    jz .out
    inc si
    inc di
    jmp .next
.out:
    pop di
    pop si
    ret

commands:
    dw cmd_name_cls, cmd_cls
    dw cmd_name_print, cmd_print
    dw cmd_name_getkey, cmd_getkey
    dw cmd_name_onkey, cmd_onkey
    dw cmd_name_goto, cmd_goto
    dw cmd_name_cd, cmd_cd
    dw cmd_name_run, cmd_run
    dw cmd_name_boot, cmd_boot
    dw cmd_name_reboot, cmd_reboot
    dw 0

cmd_cls:
    mov ax, 0x0003
    int 0x10
    ret

cmd_print:
    mov si, di
    jmp print_line

; getkey [seconds [key]]
cmd_getkey:
    call next_word
    mov ecx, 0xFFFFFFFF             ; no time-out
    cmp byte [si], 0
    je .wait
    call parse_decimal              ; EAX
    mov ecx, 182
    mul ecx                         ; 18.2 ticks a second
    mov ecx, 10
    div ecx
    mov ecx, eax
    call next_word
    push ecx
    call key_code                   ; the key a time-out stands for
    pop ecx
    jnc .have_default
    mov ax, 0xFFFF
.have_default:
    mov [timeout_key], ax
.wait:
    call wait_key
    jnc .got
    mov ax, [timeout_key]
.got:
    mov [last_key], ax
    ret

; onkey key goto label
cmd_onkey:
    call next_word
    call key_code
    jc .out
    cmp ax, [last_key]
    je .hit
    cmp dx, [last_key]
    jne .out
.hit:
    call next_word
    push di
    mov di, cmd_name_goto
    call text_equal
    pop di
    jne .out
    jmp cmd_goto
.out:
    ret

; goto label: the script goes on behind the line ":label".
cmd_goto:
    call next_word
    mov di, label_buffer
.copy:
    lodsb
    stosb
    test al, al
    jnz .copy
    mov word [pc], 0
.search:
    call next_line
    jc .missing
    cmp byte [line_buffer], ':'
    jne .search
    mov si, line_buffer + 1
    mov di, label_buffer
    call text_equal
    jne .search
    ret
.missing:
    mov si, msg_no_label
    call print_text
    mov si, label_buffer
    call print_line
    jmp script_end

; cd folder
cmd_cd:
    call next_word
    call upper_name
    call find_in_current
    jc .missing
    test bl, 2
    jz .missing
    mov [current_lba], eax
    mov [current_size], ecx
    ret
.missing:
    mov si, msg_no_folder
    jmp print_name_line

; run file
cmd_run:
    call next_word
    call upper_name
    call find_in_current
    jc .missing
    test bl, 2
    jnz .missing
    call start_image                ; returns only when the image cannot start
    jmp .back
.missing:
    mov si, msg_no_file
    call print_name_line
.back:
    ; A failed item returns to the menu, whose next "cd" starts from the root.
    jmp enter_root

; boot drive
cmd_boot:
    call next_word
    call parse_hex
    mov dl, al
    mov [emu_drive], dl
    mov bp, 3
.try:
    push es
    xor ax, ax
    mov es, ax
    mov bx, 0x7C00
    mov ax, 0x0201
    mov cx, 1
    xor dh, dh
    mov dl, [emu_drive]
    int 0x13
    pop es
    jnc .read
    xor ah, ah
    mov dl, [emu_drive]
    int 0x13
    dec bp
    jnz .try
    jmp .fail
.read:
    test byte [emu_drive], 0x80
    jz .go
    cmp word [fs:0x7DFE], 0xAA55
    jne .fail
.go:
    mov dl, [emu_drive]
    jmp jump_to_boot_sector
.fail:
    mov si, msg_no_drive
    jmp print_line

cmd_reboot:
    mov word [fs:0x472], 0x1234     ; a warm start when the reset line is ignored
    mov cx, 0xFFFF
.wait:
    in al, 0x64
    test al, 2
    loopnz .wait
    mov al, 0xFE                    ; pulse the reset line through the keyboard controller
    out 0x64, al
    mov cx, 0xFFFF
.settle:
    loop .settle
    jmp 0xFFFF:0

; ---------------------------------------------------------------------------
; Keys

; wait_key: waits for a key for ECX timer ticks (0xFFFFFFFF: for ever).
; CF clear with AX = the key's code, CF set when the time ran out.
wait_key:
    mov edx, [fs:0x46C]
.poll:
    mov ah, 0x11
    int 0x16
    jnz .key
    cmp ecx, 0xFFFFFFFF
    je .sleep
    jecxz .timeout
    mov eax, [fs:0x46C]
    cmp eax, edx
    je .sleep
    mov edx, eax
    dec ecx
    jz .timeout
.sleep:
    sti
    hlt
    jmp .poll
.key:
    mov ah, 0x10
    int 0x16
    ; Keys with a character are known by it (letters in lower case); the
    ; others by their scan code in the high byte.
    test al, al
    jz .scan
    cmp al, 0xE0
    je .scan
    call lower_al
    xor ah, ah
    clc
    ret
.scan:
    xor al, al
    clc
    ret
.timeout:
    stc
    ret

; key_code: the code of the key named SI (as wait_key gives it) in AX, a
; second code the name also stands for in DX (0xFFFF when none). CF set for
; an unknown name.
key_code:
    push di
    call key_code_lookup
    pop di
    ret

key_code_lookup:
    mov dx, 0xFFFF
    cmp byte [si], 0
    je .unknown
    cmp byte [si + 1], 0
    jne .named
    mov al, [si]
    call lower_al
    xor ah, ah
    ; The hot keys Insert and Delete are named "-" and ".".
    cmp al, '-'
    jne .not_minus
    mov dx, 0x5200
.not_minus:
    cmp al, '.'
    jne .single
    mov dx, 0x5300
.single:
    clc
    ret
.named:
    mov di, key_names
.row:
    cmp byte [di], 0
    je .unknown
    call text_equal
    je .found
.skip:
    inc di
    cmp byte [di - 1], 0
    jne .skip
    add di, 2
    jmp .row
.found:
    inc di
    cmp byte [di - 1], 0
    jne .found
    mov ax, [di]
    clc
    ret
.unknown:
    stc
    ret

%macro key 2
    db %1, 0
    dw %2
%endmacro
key_names:
    key "esc", 0x001B
    key "bs", 0x0008
    key "tab", 0x0009
    key "entr", 0x000D
    key "spc", 0x0020
    key "home", 0x4700
    key "up", 0x4800
    key "left", 0x4B00
    key "pgup", 0x4900
    key "right", 0x4D00
    key "end", 0x4F00
    key "down", 0x5000
    key "pgdn", 0x5100
    key "ins", 0x5200
    key "del", 0x5300
%assign n 1
%rep 10
%defstr digits n
    key %strcat("f", digits), (0x3A + n) << 8
    key %strcat("sf", digits), (0x53 + n) << 8
    key %strcat("af", digits), (0x67 + n) << 8
%assign n n + 1
%endrep
    key "f11", 0x8500
    key "f12", 0x8600
    key "sf11", 0x8700
    key "sf12", 0x8800
    key "af11", 0x8B00
    key "af12", 0x8C00
    db 0

lower_al:
    cmp al, 'A'
    jb .out
    cmp al, 'Z'
    ja .out
    add al, 'a' - 'A'
.out:
    ret

; ---------------------------------------------------------------------------
; Numbers and names

; parse_decimal: EAX = the decimal number at SI (0 when there is none or it
; is negative; stops at the first other character; saturates).
parse_decimal:
    xor eax, eax
.next:
    movzx ebx, byte [si]
    sub bl, '0'
    jb .out
    cmp bl, 9
    ja .out
    cmp eax, 1000000
    jae .out
    imul eax, eax, 10
    add eax, ebx
    inc si
    jmp .next
.out:
    ret

; parse_hex: AL = the hexadecimal number at SI (its low byte).
parse_hex:
    xor ax, ax
.next:
    mov bl, [si]
    call lower_bl
    sub bl, '0'
    jb .out
    cmp bl, 9
    jbe .digit
    sub bl, 'a' - '0' - 10
    cmp bl, 10
    jb .out
    cmp bl, 15
    ja .out
.digit:
    shl ax, 4
    or al, bl
    inc si
    jmp .next
.out:
    ret

lower_bl:
    xchg al, bl
    call lower_al
    xchg al, bl
    ret

; upper_name: copies the name at SI, upper case and cut to 63 characters,
; to name_buffer; SI then points there.
upper_name:
    mov di, name_buffer
    mov cx, 63
.copy:
    lodsb
    test al, al
    jz .end
    cmp al, 'a'
    jb .store
    cmp al, 'z'
    ja .store
    sub al, 'a' - 'A'
.store:
    stosb
    loop .copy
.end:
    mov byte [di], 0
    mov si, name_buffer
    ret

enter_root:
    mov eax, [root_lba]
    mov ecx, [root_size]
    mov [current_lba], eax
    mov [current_size], ecx
    ret

; find_in_current: find_entry of SI in the current folder.
find_in_current:
    push es
    mov ax, DIR_SEGMENT
    mov es, ax
    mov eax, [current_lba]
    mov ecx, [current_size]
    call find_entry
    pop es
    ret

; ---------------------------------------------------------------------------
; Output

print_text:
    lodsb
    test al, al
    jz .out
    mov ah, 0x0E
    mov bx, 7
    int 0x10
    jmp print_text
.out:
    ret

print_line:
    call print_text
    mov si, crlf
    jmp print_text

; print_name_line: the message at SI, then name_buffer, as one line.
print_name_line:
    call print_text
    mov si, name_buffer
    jmp print_line

; ---------------------------------------------------------------------------
; Starting a boot image: EAX = its first CD sector, ECX = its size.
; Returns only when it cannot be started (after saying why).

start_image:
    mov [image_lba], eax
    mov [image_size], ecx
    mov si, floppy_sizes
.floppy:
    cmp dword [si], 0
    je .not_floppy
    cmp ecx, [si]
    je .emulate_floppy
    add si, 8
    jmp .floppy
.emulate_floppy:
    mov byte [emu_drive], 0x00
    mov al, [si + 4]
    mov [emu_spt], al
    mov byte [emu_heads], 2
    movzx ax, byte [si + 5]
    mov [emu_cyls], ax
    mov al, [si + 6]
    mov [emu_type], al
    jmp emulate

.not_floppy:
    cmp ecx, 512
    jb .no_emulation
    push es
    mov ax, DIR_SEGMENT
    mov es, ax
    mov eax, [image_lba]
    call cd_read
    jc .read_error
    call has_partition_table
    pop es
    jne .no_emulation
    mov byte [emu_drive], 0x80
    mov byte [emu_spt], 63
    mov byte [emu_heads], 16
    mov eax, [image_size]
    shr eax, 9
    xor edx, edx
    mov ecx, 63 * 16
    div ecx
    test eax, eax
    jnz .cyls_some
    inc eax
.cyls_some:
    cmp eax, 1024
    jbe .cyls_ok
    mov eax, 1024
.cyls_ok:
    mov [emu_cyls], ax
    jmp emulate
.read_error:
    pop es
    mov si, msg_read_error
    jmp print_line

.no_emulation:
    mov ecx, [image_size]
    cmp ecx, NOEMU_MAX
    ja .too_large
    add ecx, 2047
    shr ecx, 11
    mov eax, [image_lba]
    mov dx, NOEMU_SEGMENT
.load:
    jcxz .loaded
    mov es, dx
    call cd_read
    jc .load_error
    inc eax
    add dx, 2048 / 16
    dec cx
    jmp .load
.loaded:
    mov dl, [boot_drive]
    jmp jump_to_boot_sector
.load_error:
    mov ax, cs
    mov es, ax
    mov si, msg_read_error
    jmp print_line
.too_large:
    mov si, msg_too_large
    jmp print_line

; has_partition_table: ZF set when the sector at ES:0000 ends in 55AA and
; holds a partition table: four entries with a boot flag of 0 or 80h, at
; least one of them in use.
has_partition_table:
    cmp word [es:510], 0xAA55
    jne .out
    mov bx, 446
    xor dx, dx
.entry:
    mov al, [es:bx]
    test al, 0x7F
    jnz .out
    cmp byte [es:bx + 4], 0
    je .unused
    inc dx
.unused:
    add bx, 16
    cmp bx, 510
    jb .entry
    test dx, dx
    jz .none
    cmp al, al                      ; ZF set
    ret
.none:
    or dx, 1                        ; ZF clear
.out:
    ret

; emulate: serves the image as BIOS drive emu_drive through the resident
; INT 13h handler and starts its boot sector.
emulate:
    mov ax, [fs:0x413]              ; base memory in KB
    mov [saved_base_kb], ax
    sub ax, HOOK_KB
    mov [fs:0x413], ax
    shl ax, 6
    mov es, ax
    mov si, section.hook.start
    xor di, di
    mov cx, hook_copy_bytes
    rep movsb
    mov eax, [fs:0x13 * 4]
    mov [saved_int13], eax
    mov [es:h_old13], eax
    mov eax, [image_lba]
    mov [es:h_base], eax
    mov eax, [image_size]
    shr eax, 9
    mov [es:h_total], eax
    mov ax, [emu_cyls]
    mov [es:h_cyls], ax
    mov al, [emu_spt]
    mov [es:h_spt], al
    mov al, [emu_heads]
    mov [es:h_heads], al
    mov al, [emu_type]
    mov [es:h_ftype], al
    mov al, [emu_drive]
    mov [es:h_drive], al
    mov al, [boot_drive]
    mov [es:h_cd_drive], al
    mov [es:h_dap_seg], es
    cli
    mov word [fs:0x13 * 4], hook_entry
    mov [fs:0x13 * 4 + 2], es
    sti
    ; The BIOS data must show the emulated drive to the started system.
    mov ax, [fs:0x410]
    mov [saved_equipment], ax
    mov al, [fs:0x475]
    mov [saved_disks], al
    cmp byte [emu_drive], 0x80
    jae .disk
    or word [fs:0x410], 1
    jmp .read
.disk:
    cmp byte [fs:0x475], 0
    jne .read
    mov byte [fs:0x475], 1
.read:
    mov bp, 3
.try:
    push es
    xor ax, ax
    mov es, ax
    mov bx, 0x7C00
    mov ax, 0x0201
    mov cx, 1
    xor dh, dh
    mov dl, [emu_drive]
    int 0x13
    pop es
    jnc .go
    dec bp
    jnz .try
    ; Nothing is left behind: the handler, memory and drive data as they were.
    cli
    mov eax, [saved_int13]
    mov [fs:0x13 * 4], eax
    sti
    mov ax, [saved_base_kb]
    mov [fs:0x413], ax
    mov ax, [saved_equipment]
    mov [fs:0x410], ax
    mov al, [saved_disks]
    mov [fs:0x475], al
    mov ax, cs
    mov es, ax
    mov si, msg_read_error
    jmp print_line
.go:
    mov dl, [emu_drive]
    ; fall through

; jump_to_boot_sector: starts the code at 0000:7C00 with DL as boot drive.
jump_to_boot_sector:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x7C00
    sti
    jmp 0x0000:0x7C00

; Floppy sizes: bytes, sectors per track, cylinders, BIOS drive type.
floppy_sizes:
    dd 368640
    db 9, 40, 1, 0
    dd 737280
    db 9, 80, 3, 0
    dd 1228800
    db 15, 80, 2, 0
    dd 1474560
    db 18, 80, 4, 0
    dd 2949120
    db 36, 80, 6, 0
    dd 0

%include "iso9660.inc"

cmd_name_cls:    db "cls", 0
cmd_name_print:  db "print", 0
cmd_name_getkey: db "getkey", 0
cmd_name_onkey:  db "onkey", 0
cmd_name_goto:   db "goto", 0
cmd_name_cd:     db "cd", 0
cmd_name_run:    db "run", 0
cmd_name_boot:   db "boot", 0
cmd_name_reboot: db "reboot", 0
script_name:     db "MBOOT.MBT", 0
crlf:            db 13, 10, 0
msg_no_script:   db "Multi-boot: can't read MBOOT.MBT", 0
msg_no_label:    db "Multi-boot: no label ", 0
msg_no_folder:   db "Can't find folder ", 0
msg_no_file:     db "Can't find boot image ", 0
msg_read_error:  db "Can't read the boot image.", 0
msg_too_large:   db "The boot image is too large.", 0
msg_no_drive:    db "Can't boot from this drive.", 0

align 4
boot_drive:      db 0
emu_drive:       db 0
emu_spt:         db 0
emu_heads:       db 0
emu_type:        db 0
saved_disks:     db 0
emu_cyls:        dw 0
saved_base_kb:   dw 0
saved_equipment: dw 0
saved_int13:     dd 0
root_lba:        dd 0
root_size:       dd 0
current_lba:     dd 0
current_size:    dd 0
image_lba:       dd 0
image_size:      dd 0
pc:              dw 0
script_size:     dw 0
last_key:        dw 0xFFFF
timeout_key:     dw 0xFFFF
name_buffer:     times 64 db 0
label_buffer:    times LINE_MAX db 0
line_buffer:     times LINE_MAX db 0

; ---------------------------------------------------------------------------
; The resident INT 13h handler of an emulated floppy or hard disk. It is
; copied to the top of base memory and addressed through CS alone. Sectors
; of the image are read from the CD, one 2048-byte CD sector at a time into
; the bounce buffer behind the handler (the last one read is kept), and
; copied to the caller. Writes are refused as on a write-protected disk.
; Other drives go to the BIOS's handler.
section hook vstart=0 follows=.text align=16

hook_entry:
    cmp dl, [cs:h_drive]
    je .mine
    jmp far [cs:h_old13]
.mine:
    sti
    cld
    cmp ah, 0x00
    je h_ok
    cmp ah, 0x01
    je h_last_status
    cmp ah, 0x02
    je h_chs_read
    cmp ah, 0x03
    je h_write
    cmp ah, 0x04
    je h_ok
    cmp ah, 0x08
    je h_parameters
    cmp ah, 0x15
    je h_disk_type
    cmp ah, 0x16
    je h_change_line
    cmp ah, 0x41
    je h_ext_check
    cmp ah, 0x42
    je h_ext_read
    cmp ah, 0x43
    je h_write
    cmp ah, 0x44
    je h_ok
    cmp ah, 0x48
    je h_ext_parameters
    mov ah, 0x01                    ; unknown function
    jmp h_done

h_ok:
    xor ah, ah
; h_done: returns AH as status, with CF set when it is not 0.
h_done:
    mov [cs:h_status], ah
    push bp
    mov bp, sp
    and byte [bp + 6], 0xFE
    test ah, ah
    jz .out
    or byte [bp + 6], 1
.out:
    pop bp
    iret

; h_done_clear: returns with CF clear whatever AH holds.
h_done_clear:
    mov byte [cs:h_status], 0
    push bp
    mov bp, sp
    and byte [bp + 6], 0xFE
    pop bp
    iret

h_last_status:
    mov ah, [cs:h_status]
    jmp h_done_clear

h_write:
    mov ah, 0x03                    ; write protected
    jmp h_done

h_parameters:
    cmp byte [cs:h_drive], 0x80
    jae .disk
    mov bl, [cs:h_ftype]
    xor di, di
    mov es, di
    les di, [es:0x1E * 4]           ; the BIOS's diskette parameter table
    mov dl, 1
    jmp .geometry
.disk:
    push es
    xor ax, ax
    mov es, ax
    mov dl, [es:0x475]
    pop es
.geometry:
    mov ax, [cs:h_cyls]
    dec ax
    mov ch, al
    mov cl, ah
    shl cl, 6
    or cl, [cs:h_spt]
    mov dh, [cs:h_heads]
    dec dh
    xor ax, ax
    jmp h_done

h_disk_type:
    cmp byte [cs:h_drive], 0x80
    jae .disk
    mov ah, 0x01                    ; a floppy without change line
    jmp h_done_clear
.disk:
    mov cx, [cs:h_total + 2]
    mov dx, [cs:h_total]
    mov ah, 0x03
    jmp h_done_clear

h_change_line:
    cmp byte [cs:h_drive], 0x80
    jb h_ok
    mov ah, 0x01
    jmp h_done

h_ext_check:
    cmp byte [cs:h_drive], 0x80
    jb .no
    cmp bx, 0x55AA
    jne .no
    mov bx, 0xAA55
    mov cx, 1                       ; packet reads
    mov ah, 0x21
    jmp h_done_clear
.no:
    mov ah, 0x01
    jmp h_done

h_chs_read:
    test al, al
    jz .bad_call
    pushad
    push es
    mov [cs:h_xfer_offset], bx
    movzx bp, al                    ; sectors
    mov bl, cl
    and bl, 0x3F                    ; sector, from 1
    jz .bad
    cmp bl, [cs:h_spt]
    ja .bad
    cmp dh, [cs:h_heads]
    jae .bad
    movzx esi, dh
    movzx edi, bl
    movzx eax, cl
    and al, 0xC0
    shl eax, 2
    mov al, ch                      ; cylinder
    cmp ax, [cs:h_cyls]
    jae .bad
    movzx ecx, byte [cs:h_heads]
    mul ecx
    add eax, esi
    movzx ecx, byte [cs:h_spt]
    mul ecx
    add eax, edi
    dec eax
    mov cx, bp
    mov di, [cs:h_xfer_offset]
    call h_read
    pop es
    popad
    jc .error
    xor ah, ah
    jmp h_done
.bad:
    pop es
    popad
.bad_call:
.error:
    mov ax, 0x0400                  ; sector not found, nothing read
    jmp h_done

h_ext_read:
    pushad
    push es
    cmp dword [si + 12], 0
    jne .bad
    mov eax, [si + 8]
    mov cx, [si + 2]
    les di, [si + 4]
    call h_read
    pop es
    popad
    jc .error
    xor ah, ah
    jmp h_done
.bad:
    pop es
    popad
.error:
    mov word [si + 2], 0
    mov ah, 0x04
    jmp h_done

h_ext_parameters:
    cmp word [si], 26
    jb .bad
    push eax
    mov word [si], 26
    mov word [si + 2], 2            ; the geometry is valid
    movzx eax, word [cs:h_cyls]
    mov [si + 4], eax
    movzx eax, byte [cs:h_heads]
    mov [si + 8], eax
    movzx eax, byte [cs:h_spt]
    mov [si + 12], eax
    mov eax, [cs:h_total]
    mov [si + 16], eax
    mov dword [si + 20], 0
    mov word [si + 24], 512
    pop eax
    xor ah, ah
    jmp h_done
.bad:
    mov ah, 0x01
    jmp h_done

; h_read: copies CX sectors of 512 bytes from sector EAX of the image to
; ES:DI. CF set when one lies past the image or cannot be read. Changes
; EAX, EBX, ECX, EDX, ESI, EDI and ES.
h_read:
    push ds
.next:
    jcxz .ok
    cmp eax, [cs:h_total]
    jae .fail
    mov bx, di                      ; ES:DI with an offset below 16, so a
    shr bx, 4                       ; sector never wraps the offset
    mov dx, es
    add dx, bx
    mov es, dx
    and di, 0x0F
    mov edx, eax
    shr edx, 2
    add edx, [cs:h_base]
    cmp edx, [cs:h_cached]
    je .have
    call h_cd_read
    jc .fail
.have:
    mov si, ax
    and si, 3
    shl si, 9
    add si, h_bounce
    push cs
    pop ds
    push cx
    mov cx, 256
    rep movsw
    pop cx
    inc eax
    dec cx
    jmp .next
.ok:
    pop ds
    clc
    ret
.fail:
    pop ds
    stc
    ret

; h_cd_read: reads CD sector EDX into the bounce buffer. CF on failure.
h_cd_read:
    pushad
    push ds
    mov dword [cs:h_cached], 0xFFFFFFFF
    mov [cs:h_dap_lba], edx
    push cs
    pop ds
    mov bp, 3
.try:
    mov si, h_dap
    mov word [si + 2], 1
    mov word [si + 4], h_bounce
    mov dl, [cs:h_cd_drive]
    mov ah, 0x42
    pushf
    call far [cs:h_old13]
    jnc .done
    dec bp
    jnz .try
    stc
    jmp .out
.done:
    mov eax, [cs:h_dap_lba]
    mov [cs:h_cached], eax
.out:
    pop ds
    popad
    ret

align 4
h_old13:       dd 0
h_base:        dd 0                 ; the image's first CD sector
h_total:       dd 0                 ; the image's 512-byte sectors
h_cached:      dd 0xFFFFFFFF        ; the CD sector in the bounce buffer
h_cyls:        dw 0
h_xfer_offset: dw 0
h_spt:         db 0
h_heads:       db 0
h_drive:       db 0
h_cd_drive:    db 0
h_ftype:       db 0
h_status:      db 0
align 4
h_dap:         db 16, 0
               dw 1
               dw h_bounce
h_dap_seg:     dw 0
h_dap_lba:     dd 0, 0
hook_copy_bytes equ $ - $$
    ; Assembly stops here when the handler outgrows its place.
    times 0x400 - hook_copy_bytes db 0
h_bounce       equ 0x400            ; 2048 bytes; HOOK_KB covers them
