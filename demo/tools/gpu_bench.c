/*
 * Single-precision matrix-multiply benchmark for the studio's dashboard.
 *
 * Multiplies two square matrices of floats (C = A * B) a few times and
 * prints the best rate seen, on one line of standard output:
 *
 *     GPU_BENCH: 12.34 GFLOPS
 *
 * On macOS the multiply is Accelerate's cblas_sgemm; elsewhere it is the
 * cache-blocked C kernel below. The dashboard rebuilds and reruns this
 * program every 30 seconds, so one run is kept to a small fraction of a
 * second: a fixed matrix size and a time budget for the repetitions.
 *
 * Build: cc -O2 -o /tmp/gpu_bench gpu_bench.c   (add -framework Accelerate
 * on macOS). Takes no arguments and reads no input. Exits with 1 and a
 * message on standard error if memory runs out or a result is wrong.
 */

#ifdef __APPLE__
#define ACCELERATE_NEW_LAPACK /* the non-deprecated CBLAS interface */
#include <Accelerate/Accelerate.h>
#else
#define _POSIX_C_SOURCE 200809L /* clock_gettime */
#endif

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum {
    MATRIX_SIZE = 256, /* 2 * 256^3 = 33.6 million operations per multiply */
    BLOCK = 64,        /* three 64x64 float tiles fit in a 48 KiB L1 cache */
    MIN_RUNS = 3,
    MAX_RUNS = 20,
};

/* Stop repeating once this much time has gone into measured runs. */
static const double TIME_BUDGET_SECONDS = 0.15;

static double now_seconds(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

/* Deterministic values in [-1, 1), so that every run does the same work. */
static void fill(float* m, int n, unsigned int seed) {
    for (int i = 0; i < n * n; i++) {
        seed = seed * 1664525u + 1013904223u;
        m[i] = (float)(seed >> 8) / (float)(1u << 23) - 1.0f;
    }
}

#ifdef __APPLE__
static void multiply(const float* a, const float* b, float* c, int n) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a, n, b, n, 0.0f, c, n);
}
#else
/*
 * Row-major C = A * B in BLOCK x BLOCK tiles. The innermost loop walks a
 * row of B and a row of C contiguously, which the compiler vectorises.
 */
static void multiply(const float* a, const float* b, float* c, int n) {
    for (int i = 0; i < n * n; i++)
        c[i] = 0.0f;

    for (int ii = 0; ii < n; ii += BLOCK) {
        int i_end = ii + BLOCK < n ? ii + BLOCK : n;
        for (int kk = 0; kk < n; kk += BLOCK) {
            int k_end = kk + BLOCK < n ? kk + BLOCK : n;
            for (int jj = 0; jj < n; jj += BLOCK) {
                int j_end = jj + BLOCK < n ? jj + BLOCK : n;
                for (int i = ii; i < i_end; i++) {
                    float* c_row = c + (size_t)i * n;
                    for (int k = kk; k < k_end; k++) {
                        const float a_ik = a[(size_t)i * n + k];
                        const float* b_row = b + (size_t)k * n;
                        for (int j = jj; j < j_end; j++)
                            c_row[j] += a_ik * b_row[j];
                    }
                }
            }
        }
    }
}
#endif

/* Compares a few entries of C with a plain dot product. */
static int result_is_right(const float* a, const float* b, const float* c, int n) {
    static const int probes[][2] = {{0, 0}, {1, 7}, {100, 3}, {200, 255}, {255, 128}};
    for (size_t p = 0; p < sizeof probes / sizeof probes[0]; p++) {
        int i = probes[p][0] % n, j = probes[p][1] % n;
        double expected = 0.0;
        for (int k = 0; k < n; k++)
            expected += (double)a[(size_t)i * n + k] * (double)b[(size_t)k * n + j];
        double error = expected - (double)c[(size_t)i * n + j];
        if (error < 0.0)
            error = -error;
        if (error > 1e-3 * n)
            return 0;
    }
    return 1;
}

int main(void) {
    const int n = MATRIX_SIZE;
    const size_t count = (size_t)n * n;
    float* a = malloc(count * sizeof *a);
    float* b = malloc(count * sizeof *b);
    float* c = malloc(count * sizeof *c);
    if (!a || !b || !c) {
        fprintf(stderr, "gpu_bench: out of memory\n");
        free(a);
        free(b);
        free(c);
        return 1;
    }
    fill(a, n, 1u);
    fill(b, n, 2u);

    multiply(a, b, c, n); /* warm-up: caches, page faults, library start-up */
    if (!result_is_right(a, b, c, n)) {
        fprintf(stderr, "gpu_bench: the multiply gave a wrong result\n");
        free(a);
        free(b);
        free(c);
        return 1;
    }

    double best = -1.0, spent = 0.0;
    for (int run = 0; run < MAX_RUNS && (run < MIN_RUNS || spent < TIME_BUDGET_SECONDS); run++) {
        double start = now_seconds();
        multiply(a, b, c, n);
        double elapsed = now_seconds() - start;
        spent += elapsed;
        if (best < 0.0 || elapsed < best)
            best = elapsed;
    }
    if (best < 1e-9) /* a clock too coarse to see the run */
        best = 1e-9;

    double gflops = 2.0 * n * n * (double)n / best / 1e9;
    printf("GPU_BENCH: %.2f GFLOPS\n", gflops);

    free(a);
    free(b);
    free(c);
    return 0;
}
