/*
 * Assembles tiny boot programs with nasm from kProgram plus a message line. It strips terminal
 * control sequences from serial text and boots a CD image in a QemuMachine until its serial log
 * holds the awaited text.
 */
#include "support/qemu_boot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <vector>

#include "support/peer_tools.h"
#include "support/qemu_monitor.h"
#include "support/scratch_dir.h"

namespace testsupport {

namespace {

// Sets up COM1 (115200 8N1), sends the message, then writes to the
// debug-exit port so that qemu ends at once.
const char kProgram[] = R"(bits 16
org 0x7c00
  cli
  xor ax, ax
  mov ds, ax
  mov ss, ax
  mov sp, 0x7c00
  mov dx, 0x3f9
  xor al, al
  out dx, al
  mov dx, 0x3fb
  mov al, 0x80
  out dx, al
  mov dx, 0x3f8
  mov al, 1
  out dx, al
  mov dx, 0x3f9
  xor al, al
  out dx, al
  mov dx, 0x3fb
  mov al, 0x03
  out dx, al
  mov si, message
next:
  lodsb
  test al, al
  jz done
  mov ah, al
ready:
  mov dx, 0x3fd
  in al, dx
  test al, 0x20
  jz ready
  mov al, ah
  mov dx, 0x3f8
  out dx, al
  jmp next
done:
  mov dx, 0xf4
  mov al, 0x31
  out dx, al
halt:
  hlt
  jmp halt
)";

} // namespace

std::string WithoutEscapes(const std::string &text) {
  // Matches ESC, '[', any digits, ';' or '?', and a final letter.
  static const std::regex escape("\x1b\\[[0-9;?]*[A-Za-z]");
  return std::regex_replace(text, escape, "");
}

std::string AssembleSerialBootProgram(const std::string &folder, const std::string &name, const std::string &message,
                                      bool floppy) {
  RequirePeer("nasm");
  std::string source = kProgram;
  // The program's loop stops at the zero byte, so the message is sent with CR LF.
  source += "message: db \"" + message + "\", 13, 10, 0\n";
  if (floppy)
    source += "times 510-($-$$) db 0\ndw 0xaa55\ntimes 1474560-($-$$) db 0\n";
  const std::string asmPath = folder + "/" + name + ".asm";
  const std::string binPath = folder + "/" + name;
  WriteWholeFile(asmPath, source);
  RunPeer("nasm -f bin -o " + ShellQuote(binPath) + " " + ShellQuote(asmPath));
  return binPath;
}

std::string BootCdUntil(const std::string &iso, const std::string &expected, int seconds) {
  ScratchDir folder;
  // No extra arguments and no screen: qemu runs with -nographic.
  QemuMachine machine(folder.path(), iso, {}, BootFrom::Cd, false);
  // The boot programs end the machine through the debug-exit port.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Each round waits up to a second for the text, then checks for an exit without waiting. The
  // loop body stays empty, and the machine's destructor stops qemu.
  while (!machine.WaitForSerial(expected, 1) && !machine.WaitForExit(0) &&
         std::chrono::steady_clock::now() < deadline) {
  }
  return machine.Serial();
}

} // namespace testsupport
