// What VSNAP's start-up prints, and the code it ends with, on a processor
// older than the 80386 (platform/dos/start.S).
#ifdef VSNAP_DOS
extern "C" const char pc_cpu_refusal[] = "\a* VSNAP の実行には 80386 以上の CPU が必要です。\r\n";
extern "C" const unsigned char pc_cpu_refusal_exit = 2;
#endif
