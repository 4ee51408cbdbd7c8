/* Key to pixels: sends one key through XTest and polls a screen region about every millisecond
 * until its pixels change; prints how long that took. Used by bench/typing_webkit.py.
 *
 * Usage: key_probe X Y WIDTH HEIGHT, then one command a line on standard input:
 *   KEYSYM    press and release that key (X keysym name: "a", "Return") and answer
 *             "FIRST LAST": ms from the key to the region's first change, and to its last change
 *             before it stayed unchanged for 150 ms; or "timeout"
 *   settle    answer "ok" once the region has stayed unchanged for 150 ms
 *   burst N INTERVAL
 *             type N letters (a, b, c... in turn), one every INTERVAL ms, watching the region
 *             meanwhile; answer "AFTER TYPED": ms from the last key to the region's last change
 *             before it stayed unchanged for 150 ms, and ms the typing took
 * Each answer is one line. The region is read through shared memory (MIT-SHM). */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#define TIMEOUT_MS 30000.0
#define SETTLE_MS 150.0
#define POLL_NS 1000000L

static Display* display;
static XImage* image;
static XShmSegmentInfo shm;
static int region_x, region_y;
static size_t image_bytes;
static unsigned char* last;

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void pause_poll(void) {
    struct timespec t = {0, POLL_NS};
    nanosleep(&t, NULL);
}

/* Reads the region; whether it differs from the last reading, which it then replaces. */
static int changed(void) {
    XShmGetImage(display, DefaultRootWindow(display), image, region_x, region_y, AllPlanes);
    if (memcmp(image->data, last, image_bytes) == 0)
        return 0;
    memcpy(last, image->data, image_bytes);
    return 1;
}

/* Polls until the region has not changed for SETTLE_MS; returns when it last changed, or the
 * start if it never did. */
static double settle_from(double started) {
    double last_change = started;
    while (now_ms() - last_change < SETTLE_MS && now_ms() - started < TIMEOUT_MS) {
        if (changed())
            last_change = now_ms();
        pause_poll();
    }
    return last_change;
}

static void answer_key(double started) {
    while (now_ms() - started < TIMEOUT_MS) {
        if (changed()) {
            const double first = now_ms() - started;
            printf("%.2f %.2f\n", first, settle_from(now_ms()) - started);
            return;
        }
        pause_poll();
    }
    printf("timeout\n");
}

static void press(KeyCode code) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

/* Keys as fast as a quick typist, then how long the screen takes to catch up with the last. */
static void answer_burst(int count, double interval) {
    changed();
    const double started = now_ms();
    double last_key = started;
    for (int i = 0; i < count; i++) {
        const double due = started + i * interval;
        while (now_ms() < due) {
            changed();
            pause_poll();
        }
        last_key = now_ms();
        press(XKeysymToKeycode(display, XStringToKeysym((char[]){(char)('a' + i % 26), '\0'})));
    }
    const double last_change = settle_from(last_key);
    printf("%.2f %.2f\n", last_change - last_key, last_key - started);
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    region_x = atoi(argv[1]);
    region_y = atoi(argv[2]);
    const unsigned width = (unsigned)atoi(argv[3]), height = (unsigned)atoi(argv[4]);
    display = XOpenDisplay(NULL);
    int event_base, error_base, major, minor;
    if (display == NULL || !XShmQueryExtension(display) ||
        !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "no display with MIT-SHM and XTest\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    image = XShmCreateImage(display, DefaultVisual(display, screen),
                            (unsigned)DefaultDepth(display, screen), ZPixmap, NULL, &shm, width,
                            height);
    image_bytes = (size_t)image->bytes_per_line * height;
    shm.shmid = shmget(IPC_PRIVATE, image_bytes, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    shmctl(shm.shmid, IPC_RMID, NULL);
    last = calloc(1, image_bytes);
    changed();

    char line[128];
    setvbuf(stdout, NULL, _IOLBF, 0);
    while (fgets(line, sizeof line, stdin) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        if (strcmp(line, "settle") == 0) {
            settle_from(now_ms());
            printf("ok\n");
            continue;
        }
        int count;
        double interval;
        if (sscanf(line, "burst %d %lf", &count, &interval) == 2 && count > 0) {
            answer_burst(count, interval);
            continue;
        }
        changed();
        const KeySym keysym = XStringToKeysym(line);
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (code == 0) {
            printf("unknown key %s\n", line);
            continue;
        }
        const double started = now_ms();
        press(code);
        answer_key(started);
    }
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
