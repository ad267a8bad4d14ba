# int CallMisaligned(function, args, argCount, shift, stackLeft), cdecl, i386.
    .text
    .globl _CallMisaligned
_CallMisaligned:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    andl $-16, %esp
    subl 20(%ebp), %esp        # shift
    movl %esp, %edi            # where the stack must be after the call
    movl 16(%ebp), %ecx        # argCount
    movl 12(%ebp), %esi        # args
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    subl %esp, %edi            # bytes the callee left behind
    movl 24(%ebp), %ecx
    movl %edi, (%ecx)
    leal -12(%ebp), %esp
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    ret
