/*
 * A C program as a user of libquvexa writes one: reads texts, one a line,
 * checks them as a batch and writes each with the columns quvexa-check
 * appends, as CSV. The tests hold its output against quvexa-check's on the
 * same lines, and build it against the installed package with pkg-config.
 *
 *   checklines [--en] [--today=YYYYMMDD] [--db=FILE] INPUT
 */
#include <quvexa/quvexa.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void field(const char *text)
{
    /* Quoted when it holds a comma, a quote or a line end, as CSV wants. */
    if (strpbrk(text, ",\"\r\n")) {
        putchar('"');
        for (const char *p = text; *p; ++p) {
            if (*p == '"')
                putchar('"');
            putchar(*p);
        }
        putchar('"');
    } else {
        fputs(text, stdout);
    }
}

int main(int argc, char **argv)
{
    quvexa_language language = QUVEXA_CHINESE;
    const char *db = NULL, *input = NULL;
    quvexa_check_options options;
    quvexa_check_options_init(&options);
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--en") == 0)
            language = QUVEXA_ENGLISH;
        else if (strncmp(argv[i], "--today=", 8) == 0)
            options.today = (uint32_t)strtoul(argv[i] + 8, NULL, 10);
        else if (strncmp(argv[i], "--db=", 5) == 0)
            db = argv[i] + 5;
        else
            input = argv[i];
    }
    if (!input) {
        fputs("usage: checklines [--en] [--today=YYYYMMDD] [--db=FILE] INPUT\n", stderr);
        return 2;
    }

    FILE *f = fopen(input, "rb");
    if (!f) {
        perror(input);
        return 1;
    }
    /* The whole file, then the lines as offsets into it. */
    size_t size = 0, capacity = 1 << 16;
    char *data = malloc(capacity);
    for (size_t n; data && (n = fread(data + size, 1, capacity - size, f)) > 0;) {
        size += n;
        if (size == capacity)
            data = realloc(data, capacity *= 2);
    }
    fclose(f);
    /* The lines, each a text without its line end. */
    size_t count = 0;
    for (size_t i = 0; i < size; ++i)
        count += data[i] == '\n';
    const char **texts = malloc((count + 1) * sizeof *texts);
    size_t *lengths = malloc((count + 1) * sizeof *lengths);
    for (size_t i = 0, at = 0, n = 0; i < size; ++i) {
        if (data[i] == '\n') {
            texts[n] = data + at;
            lengths[n++] = i - at;
            at = i + 1;
        }
    }

    quvexa_error error;
    quvexa_checker *checker = quvexa_open(db, &error);
    if (!checker) {
        fprintf(stderr, "checklines: %s\n", error.message);
        return 1;
    }
    quvexa_batch *batch = quvexa_check_batch(checker, texts, lengths, count, &options, &error);
    if (!batch) {
        fprintf(stderr, "checklines: %s\n", error.message);
        return 1;
    }

    const quvexa_row *rows = quvexa_batch_rows(batch);
    char notes[4096];
    fputs(language == QUVEXA_ENGLISH ? "id" : "身份证号码", stdout);
    for (int c = 0; c < QUVEXA_COLUMN_COUNT; ++c) {
        putchar(',');
        field(quvexa_column_header((quvexa_column)c, language));
    }
    putchar('\n');
    for (size_t i = 0; i < count; ++i) {
        const quvexa_row *r = &rows[i];
        fwrite(texts[i], 1, lengths[i], stdout);
        printf(",%.*s,%s", r->number[0] ? 18 : 0, r->number, quvexa_verdict_word((quvexa_verdict)r->verdict, language));
        printf(",");
        field(quvexa_name(checker, r->province_name));
        printf(",");
        field(quvexa_name(checker, r->city_name));
        printf(",");
        field(quvexa_name(checker, r->county_name));
        if (r->birth_date)
            printf(",%04u-%02u-%02u", r->birth_date / 10000, r->birth_date / 100 % 100, r->birth_date % 100);
        else
            printf(",");
        printf(",%s,", quvexa_sex_word((quvexa_sex)r->sex, language));
        quvexa_batch_notes_text(batch, i, language, notes, sizeof notes);
        field(notes);
        printf(",%s,", quvexa_doc_type_word((quvexa_doc_type)r->doc_type, language));
        /* The first occurrence's line, as quvexa-check counts lines with a
         * header above them: index + 2. */
        if (r->duplicate_of >= 0) {
            quvexa_duplicate_text(r->duplicate_of + 2, language, notes, sizeof notes);
            field(notes);
        }
        printf(",,");
        if (r->age >= 0)
            printf("%d", r->age);
        printf("\n");
    }
    printf("# %lld persons listed more than once, %lld rows repeating one\n",
           (long long)quvexa_batch_repeated_persons(batch), (long long)quvexa_batch_duplicate_rows(batch));
    quvexa_batch_free(batch);
    quvexa_close(checker);
    free(texts);
    free(lengths);
    free(data);
    return 0;
}
