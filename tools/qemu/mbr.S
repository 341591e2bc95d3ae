# The master boot record of the QEMU hard disks: moves itself from 7C00h to
# 0600h, loads the boot sector of the active partition to 7C00h by LBA
# (INT 13h, function 42h) and jumps to it with DL = the BIOS's drive number
# and DS:SI = the partition's entry, as a DOS boot sector expects.
# Assembled with `as --32` and linked at 0600h (`ld -Ttext=0x600`).
    .code16
    .text
    .globl _start
_start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    sti
    cld
    movw $0x7C00, %si
    movw $0x0600, %di
    movw $256, %cx
    rep movsw
    ljmp $0, $moved
moved:
    movw $0x07BE, %si
1:  cmpb $0x80, (%si)
    je found
    addw $16, %si
    cmpw $0x07FE, %si
    jb 1b
    int $0x18
found:
    movl 8(%si), %eax
    movl %eax, packet_lba
    pushw %si
    movw $packet, %si
    movb $0x42, %ah
    int $0x13
    popw %si
    jc failed
    cmpw $0xAA55, 0x7DFE
    jne failed
    ljmp $0, $0x7C00
failed:
    int $0x18
packet:
    .byte 0x10, 0
    .word 1, 0x7C00, 0
packet_lba:
    .long 0, 0
