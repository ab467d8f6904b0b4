/* A qemu user-mode plugin: counts the guest instructions a program runs (each
 * translated block adds its length every time it runs) and writes the total to
 * the file named by its "out" argument when the program exits. With a "blocks"
 * argument it also writes where they ran, for a profile: one line per block,
 * "address instructions", to that file.
 *   qemu-mipsel -plugin ./qemu_count.so,out=FILE[,blocks=FILE] PROGRAM...
 * Debian's qemu ships no plugin headers, so the few calls used are declared here
 * as qemu 7's plugin interface (version 1) defines them. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
typedef void (*tb_translated)(qemu_plugin_id_t, struct qemu_plugin_tb*);
typedef void (*exit_callback)(qemu_plugin_id_t, void*);
enum { QEMU_PLUGIN_INLINE_ADD_U64 = 0 };

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, tb_translated cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, int op, void* ptr, uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, exit_callback cb, void* userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

static uint64_t executed;
static char out_path[4096];
static char blocks_path[4096];

/* One per translation; a block translated again gets another, added up later. */
struct block {
    uint64_t address, length, runs;
};
static struct block* blocks;
static size_t block_count, block_capacity;

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t length = qemu_plugin_tb_n_insns(tb);
    /* Counted inline, in the translated code itself: no call per block. */
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, length);
    if (!blocks_path[0]) return;
    if (!blocks) {
        /* Never moved: the translated code holds the counters' addresses. */
        block_capacity = 1u << 20;
        blocks = calloc(block_capacity, sizeof *blocks);
    }
    if (!blocks || block_count == block_capacity) {
        fprintf(stderr, "qemu_count: no room for more blocks; the profile stops here\n");
        blocks_path[0] = 0;
        return;
    }
    struct block* b = &blocks[block_count++];
    b->address = qemu_plugin_tb_vaddr(tb);
    b->length = length;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->runs, length);
}

static void write_total(qemu_plugin_id_t id, void* userdata) {
    (void)id;
    (void)userdata;
    FILE* f = fopen(out_path, "w");
    if (!f) return;
    fprintf(f, "%llu\n", (unsigned long long)executed);
    fclose(f);
    if (!blocks_path[0] || !(f = fopen(blocks_path, "w"))) return;
    for (size_t i = 0; i < block_count; ++i)
        if (blocks[i].runs)
            fprintf(f, "%llx %llu\n", (unsigned long long)blocks[i].address, (unsigned long long)blocks[i].runs);
    fclose(f);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const void* info,
                                                                int argc, char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i)
        if (strncmp(argv[i], "out=", 4) == 0) snprintf(out_path, sizeof out_path, "%s", argv[i] + 4);
        else if (strncmp(argv[i], "blocks=", 7) == 0) snprintf(blocks_path, sizeof blocks_path, "%s", argv[i] + 7);
    if (!out_path[0]) {
        fprintf(stderr, "qemu_count: no out=FILE argument\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, write_total, NULL);
    return 0;
}
