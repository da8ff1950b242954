; The boot code of a new floppy image: it sits behind the BIOS parameter
; block (boot-sector offset 62, where the jump at offset 0 lands), says
; that the disk cannot start a system, waits for a key and restarts.
bits 16
org 0x7c3e

start:
  cli
  xor ax, ax
  mov ds, ax
  mov es, ax
  mov ss, ax
  mov sp, 0x7c00
  sti
  cld
  mov si, message
.next:
  lodsb
  test al, al
  jz .wait
  mov ah, 0x0e         ; teletype output
  mov bx, 0x0007
  int 0x10
  jmp .next
.wait:
  xor ah, ah           ; wait for a key
  int 0x16
  int 0x19             ; restart the boot sequence
  jmp 0xffff:0x0000    ; should that return: the reset vector

message:
  db "This disk is not a system disk.", 13, 10
  db "Replace it and press any key to restart.", 13, 10, 0

; The code and its text must fit between the parameter block and the
; signature (bytes 62 to 509).
%if ($ - $$) > 448
%error "boot code too large"
%endif
