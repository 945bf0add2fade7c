/* Preloaded into the host for the soak bench: its diagnostic lines (written
 * with syslog when --logging is given) go to standard error instead, each
 * after the CLOCK_MONOTONIC time in seconds, so that the bench can read them
 * without a system log daemon and line them up with its own events. */
#include <stdarg.h>
#include <stdio.h>
#include <time.h>

void openlog(const char* ident, int option, int facility) {
  (void)ident;
  (void)option;
  (void)facility;
}

void closelog(void) {}

void vsyslog(int priority, const char* format, va_list args) {
  struct timespec now;
  (void)priority;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "[%ld.%03ld] ", (long)now.tv_sec, now.tv_nsec / 1000000);
  vfprintf(stderr, format, args);
  fflush(stderr);
}

void syslog(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}

void __syslog_chk(int priority, int flag, const char* format, ...) {
  va_list args;
  (void)flag;
  va_start(args, format);
  vsyslog(priority, format, args);
  va_end(args);
}
