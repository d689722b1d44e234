#pragma once

// CPU time, in the process itself and in the kernel for it.
struct CpuTime
{
    double userSeconds = 0;
    double kernelSeconds = 0;

    double totalSeconds() const { return userSeconds + kernelSeconds; }
};
