/*
 * libquvexa: checks mainland Chinese citizen identity numbers (GB 11643)
 * and the documents found in their place, one at a time, in batches on
 * worker threads, or as whole lists (CSV, .xlsx, .xls), with the answers
 * quvexa-check gives.
 *
 * The interface is C and stable: opaque handles, plain structs, enums whose
 * values never change (new ones are added at the end), and errors returned
 * as codes with a message, never thrown. Every function may be called from
 * any thread; a checker and a batch may be shared between threads, as they
 * are not changed after they are made. Text is UTF-8 everywhere.
 *
 * Structs a caller fills in begin with their size (struct_size), set by the
 * matching _init function, so that later versions can add fields at the end
 * and still read what an older program passes.
 */
#ifndef QUVEXA_QUVEXA_H
#define QUVEXA_QUVEXA_H

#include <stddef.h>
#include <stdint.h>

#define QUVEXA_VERSION_MAJOR 1
#define QUVEXA_VERSION_MINOR 0
#define QUVEXA_VERSION_PATCH 0

#if defined(_WIN32)
#if defined(QUVEXA_BUILDING_LIBRARY)
#define QUVEXA_API __declspec(dllexport)
#elif defined(QUVEXA_STATIC)
#define QUVEXA_API
#else
#define QUVEXA_API __declspec(dllimport)
#endif
#else
#define QUVEXA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version at run time, "1.0.0". */
QUVEXA_API const char *quvexa_version(void);

/* ---- Errors ------------------------------------------------------------ */

typedef enum quvexa_status {
    QUVEXA_OK = 0,
    QUVEXA_ERROR_ARGUMENT = 1,  /* a null pointer, a size out of range, an unknown value */
    QUVEXA_ERROR_DATABASE = 2,  /* the region database cannot be read */
    QUVEXA_ERROR_INPUT = 3,     /* the list cannot be read */
    QUVEXA_ERROR_OUTPUT = 4,    /* the checked list cannot be written */
    QUVEXA_ERROR_OPTION = 5,    /* an option's value: a column, sheet or encoding that is not there */
    QUVEXA_ERROR_NO_COLUMN = 6, /* no column of the list holds identity numbers */
    QUVEXA_ERROR_CANCELLED = 7, /* the progress callback asked to stop */
    QUVEXA_ERROR_MEMORY = 8,
    QUVEXA_ERROR_INTERNAL = 9
} quvexa_status;

/* Where a function that can fail says why, when the caller passes one
 * (every error argument may be NULL). message is one line of UTF-8 text
 * naming the file, sheet, row or option concerned, in the language of the
 * call where it has one, else English. */
typedef struct quvexa_error {
    quvexa_status status;
    char message[512];
} quvexa_error;

/* ---- Words ------------------------------------------------------------- */

typedef enum quvexa_language { QUVEXA_CHINESE = 0, QUVEXA_ENGLISH = 1 } quvexa_language;

/* The verdict on a text, in the order quvexa-check lists its counts. */
typedef enum quvexa_verdict {
    QUVEXA_VALID = 0,
    QUVEXA_VALID_UPGRADED = 1, /* a valid 15-digit number, upgraded to 18 characters */
    QUVEXA_BLANK = 2,
    QUVEXA_BAD_LENGTH = 3,
    QUVEXA_BAD_CHARACTER = 4,
    QUVEXA_LOWERCASE_X = 5, /* ends in "x" where the check character is "X" */
    QUVEXA_BAD_CHECK = 6,   /* the check character is wrong */
    QUVEXA_BAD_DATE = 7,
    QUVEXA_FUTURE_DATE = 8,
    QUVEXA_UNKNOWN_REGION = 9,
    QUVEXA_SPREADSHEET_DAMAGED = 10, /* "1.10105E+17": a spreadsheet stored it as a number */
    QUVEXA_OTHER_DOCUMENT = 11,      /* a document that is not numbered like a citizen */
    QUVEXA_MASKED = 12,              /* digits hidden behind "*" */
    QUVEXA_UNKNOWN_NATIONALITY = 13  /* a foreign permanent resident card's nationality is no ISO 3166-1 code */
} quvexa_verdict;
#define QUVEXA_VERDICT_COUNT 14

typedef enum quvexa_doc_type {
    QUVEXA_CITIZEN = 0,
    QUVEXA_HK_MACAO_RESIDENCE_PERMIT = 1,
    QUVEXA_TAIWAN_RESIDENCE_PERMIT = 2,
    QUVEXA_FOREIGN_PERMANENT_RESIDENT = 3,     /* the 2023 card: 18 digits, first 9 */
    QUVEXA_FOREIGN_PERMANENT_RESIDENT_OLD = 4, /* three letters, twelve digits */
    QUVEXA_HONG_KONG_ID = 5,
    QUVEXA_MACAO_ID = 6,
    QUVEXA_TAIWAN_ID = 7,
    QUVEXA_HK_MACAO_TRAVEL_PERMIT = 8,
    QUVEXA_TAIWAN_TRAVEL_PERMIT = 9,
    QUVEXA_CHINESE_PASSPORT = 10,
    QUVEXA_SOCIAL_CREDIT_CODE = 11,
    QUVEXA_UNRECOGNISED = 12 /* blank, or no document's shape */
} quvexa_doc_type;
#define QUVEXA_DOC_TYPE_COUNT 13

typedef enum quvexa_sex {
    QUVEXA_SEX_UNKNOWN = 0, /* the number does not say (no valid number, or a document that does not) */
    QUVEXA_MALE = 1,
    QUVEXA_FEMALE = 2
} quvexa_sex;

/* What the notes column holds, item by item, in the order it is written. */
typedef enum quvexa_note_code {
    QUVEXA_NOTE_MISSING_COLUMN = 0,     /* (lists) the row has no such column */
    QUVEXA_NOTE_UNTERMINATED_QUOTE = 1, /* (lists) */
    QUVEXA_NOTE_UNDECODABLE = 2,        /* (lists) bytes that are not text */
    QUVEXA_NOTE_LONG_ROW = 3,           /* (lists) written as it is, not checked */
    QUVEXA_NOTE_EXTRA_FIELDS = 4,       /* (lists) */
    QUVEXA_NOTE_NUL_BYTE = 5,           /* (lists) */
    QUVEXA_NOTE_TEXT_FORMULA = 6,       /* the number read from inside ="…" */
    QUVEXA_NOTE_TRIMMED = 7,            /* blanks around it removed */
    QUVEXA_NOTE_NORMALISED = 8,         /* full-width digits or "Ｘ" converted */
    QUVEXA_NOTE_CHECK_SHOULD_BE = 9,    /* character: the check character the digits call for */
    QUVEXA_NOTE_SPREADSHEET_LEFT = 10,  /* text: the digits left; count: how many of them stand for lost ones */
    QUVEXA_NOTE_NATIONALITY = 11,       /* nationality */
    QUVEXA_NOTE_NATIONALITY_CODE = 12,  /* text: a nationality code as written that is no ISO 3166-1 code */
    QUVEXA_NOTE_PROVINCE_CODE = 13,     /* text: an issuing province's code as written that is unknown */
    QUVEXA_NOTE_ONLY_NATIONALITY = 14,  /* the old card: only its nationality can be checked */
    QUVEXA_NOTE_READ_AS_ZERO = 15,      /* text: the number with O or o read as 0, which is valid */
    QUVEXA_NOTE_READ_AS_ONE = 16,       /* text: the number with I or l read as 1 */
    QUVEXA_NOTE_READ_AS_ZERO_AND_ONE = 17,
    QUVEXA_NOTE_VISIBLE = 18, /* a masked number: province, nationality, region, birth date shown */
    QUVEXA_NOTE_NOTHING_VISIBLE = 19,
    QUVEXA_NOTE_WITHOUT_BLANKS = 20 /* text: the number with the blanks inside it taken out, which is valid */
} quvexa_note_code;
#define QUVEXA_NOTE_CODE_COUNT 21

/* The word for a verdict, a document type, a sex or a note item's label, in
 * language: static UTF-8 text, "" for a value out of range (and for
 * QUVEXA_SEX_UNKNOWN). */
QUVEXA_API const char *quvexa_verdict_word(quvexa_verdict verdict, quvexa_language language);
QUVEXA_API const char *quvexa_doc_type_word(quvexa_doc_type type, quvexa_language language);
QUVEXA_API const char *quvexa_sex_word(quvexa_sex sex, quvexa_language language);
QUVEXA_API const char *quvexa_note_word(quvexa_note_code code, quvexa_language language);

/* The columns quvexa-check appends to every row, in their order. */
typedef enum quvexa_column {
    QUVEXA_COLUMN_NUMBER18 = 0,
    QUVEXA_COLUMN_VERDICT = 1,
    QUVEXA_COLUMN_PROVINCE = 2,
    QUVEXA_COLUMN_CITY = 3,
    QUVEXA_COLUMN_COUNTY = 4,
    QUVEXA_COLUMN_BIRTH_DATE = 5,
    QUVEXA_COLUMN_SEX = 6,
    QUVEXA_COLUMN_NOTES = 7,
    QUVEXA_COLUMN_DOC_TYPE = 8,
    QUVEXA_COLUMN_DUPLICATE = 9,    /* "与第N行重复" */
    QUVEXA_COLUMN_CROSS_CHECK = 10, /* the row's own sex or birth date against the number (lists only) */
    QUVEXA_COLUMN_AGE = 11
} quvexa_column;
#define QUVEXA_COLUMN_COUNT 12

/* A column's header in language: static UTF-8 text, "" out of range. */
QUVEXA_API const char *quvexa_column_header(quvexa_column column, quvexa_language language);

/* The duplicate column's text for a repeat of the person first listed on
 * row ("与第12行重复"), into buffer as quvexa_notes_text does. */
QUVEXA_API size_t quvexa_duplicate_text(int64_t row, quvexa_language language, char *buffer, size_t size);

/* ---- A checker --------------------------------------------------------- */

/* A checker holds the region table in memory. */
typedef struct quvexa_checker quvexa_checker;

/* Opens a checker on the region database at database_path (an Access file
 * with table `city`, as sfzq6.mdb), or on the national table built into
 * the library when database_path is NULL. NULL on failure, with error. */
QUVEXA_API quvexa_checker *quvexa_open(const char *database_path, quvexa_error *error);
QUVEXA_API void quvexa_close(quvexa_checker *checker);

/* The UTF-8 name of a region name id (quvexa_result's province_name and
 * the others): static as long as the checker is open; "" for 0 or an id
 * out of range. Equal names have equal ids, so ids serve as categories;
 * every id is below quvexa_name_count(). */
QUVEXA_API const char *quvexa_name(const quvexa_checker *checker, uint32_t id);
QUVEXA_API uint32_t quvexa_name_count(const quvexa_checker *checker);

/* How texts are checked. */
typedef struct quvexa_check_options {
    size_t struct_size;
    /* The day dates are judged against (a birth date after it is
     * QUVEXA_FUTURE_DATE), yyyymmdd; 0: today, on the machine's clock. */
    uint32_t today;
    /* The day ages are counted on, yyyymmdd; 0: the day of the check
     * (today above). */
    uint32_t age_on;
    /* Batches: look for persons listed twice (the 15- and 18-character
     * forms of one number are one person). 1 by default. */
    int duplicates;
    /* Batches: worker threads; 0: one per core. */
    int threads;
} quvexa_check_options;
QUVEXA_API void quvexa_check_options_init(quvexa_check_options *options);

/* One note item. text is NUL-terminated UTF-8. */
typedef struct quvexa_note {
    quvexa_note_code code;
    char character;      /* CHECK_SHOULD_BE */
    uint8_t count;       /* SPREADSHEET_LEFT */
    char nationality[4]; /* NATIONALITY, VISIBLE: ISO 3166-1 alpha-3, "" for none */
    uint8_t province;    /* VISIBLE: the issuing province (11 for 110000); 0: none */
    uint32_t region;     /* VISIBLE: the six-digit address code; 0: none */
    uint32_t date;       /* VISIBLE: the birth date, yyyymmdd; 0: none */
    char text[64];       /* SPREADSHEET_LEFT, *_CODE, READ_AS_*, WITHOUT_BLANKS */
} quvexa_note;
#define QUVEXA_MAX_NOTES 21

/* What one text is. */
typedef struct quvexa_result {
    quvexa_verdict verdict;
    quvexa_doc_type doc_type;
    int valid;       /* verdict is QUVEXA_VALID or QUVEXA_VALID_UPGRADED */
    char number[19]; /* the 18-character number (check character right); "" when none */
    /* The region columns: codes (110000, 110100, 110105; 0 for none) and
     * name ids for quvexa_name (0: empty). A residence permit or a 2023
     * foreign permanent resident card has a province only. */
    uint32_t province_code, city_code, county_code;
    uint32_t province_name, city_name, county_name;
    uint32_t birth_date; /* yyyymmdd; 0: none */
    quvexa_sex sex;
    int age;              /* completed years (周岁) on age_on; -1: none */
    int64_t duplicate_of; /* batches: index of the first value of the same person; -1: none */
    uint32_t note_count;
    quvexa_note notes[QUVEXA_MAX_NOTES];
} quvexa_result;

/* Checks text (length bytes of UTF-8; length (size_t)-1: NUL-terminated)
 * into *result. options may be NULL for the defaults. */
QUVEXA_API quvexa_status quvexa_check(const quvexa_checker *checker, const char *text, size_t length,
                                      const quvexa_check_options *options, quvexa_result *result, quvexa_error *error);

/* Only the verdict, the document type and the 18-character number of text
 * (number: room for 19 bytes, "" when none; any of the three may be
 * NULL), without the region names, notes, birth date and age: the cheap
 * check for a filter or an index. today as in quvexa_check_options. */
QUVEXA_API quvexa_status quvexa_check_verdict(const quvexa_checker *checker, const char *text, size_t length,
                                              uint32_t today, quvexa_verdict *verdict, quvexa_doc_type *doc_type,
                                              char *number, quvexa_error *error);

/* The notes as the notes column writes them, items joined, in language,
 * into buffer (NUL-terminated, cut at a character boundary when it is too
 * small; buffer may be NULL with size 0). Returns the length the whole
 * text needs, without the NUL. */
QUVEXA_API size_t quvexa_notes_text(const quvexa_result *result, quvexa_language language, char *buffer, size_t size);

/* ---- Batches ----------------------------------------------------------- */

/* The checked values of a batch, in compact rows; the notes and the full
 * result of a row are asked for by its index. */
typedef struct quvexa_batch quvexa_batch;

typedef struct quvexa_row {
    int64_t duplicate_of; /* index of the first value of the same person; -1: none */
    char number[18];      /* the 18-character number, not NUL-terminated; zeros when none */
    uint8_t verdict;      /* quvexa_verdict */
    uint8_t doc_type;     /* quvexa_doc_type */
    uint8_t sex;          /* quvexa_sex */
    uint8_t has_notes;    /* 1: the value has notes (quvexa_batch_notes_text) */
    int16_t age;          /* -1: none */
    uint32_t birth_date;  /* yyyymmdd; 0: none */
    uint32_t province_code, city_code, county_code;
    uint32_t province_name, city_name, county_name; /* ids for quvexa_name */
    uint32_t reserved;
} quvexa_row; /* 64 bytes, no padding */

/* Checks count texts, texts[i] of lengths[i] bytes (a NULL text is blank;
 * lengths NULL: the texts are NUL-terminated), on worker threads. NULL on
 * failure, with error. */
QUVEXA_API quvexa_batch *quvexa_check_batch(const quvexa_checker *checker, const char *const *texts,
                                            const size_t *lengths, size_t count, const quvexa_check_options *options,
                                            quvexa_error *error);
/* The same for count texts in one buffer: text i is data[offsets[i]] up to
 * data[offsets[i + 1]] (offsets holds count + 1 ascending values). */
QUVEXA_API quvexa_batch *quvexa_check_buffer(const quvexa_checker *checker, const char *data, const uint64_t *offsets,
                                             size_t count, const quvexa_check_options *options, quvexa_error *error);
QUVEXA_API void quvexa_batch_free(quvexa_batch *batch);

QUVEXA_API size_t quvexa_batch_size(const quvexa_batch *batch);
/* The rows, quvexa_batch_size() of them, valid until the batch is freed. */
QUVEXA_API const quvexa_row *quvexa_batch_rows(const quvexa_batch *batch);
/* The full result of row index (its notes included). */
QUVEXA_API quvexa_status quvexa_batch_result(const quvexa_batch *batch, size_t index, quvexa_result *result,
                                             quvexa_error *error);
/* Row index's notes as quvexa_notes_text gives them. */
QUVEXA_API size_t quvexa_batch_notes_text(const quvexa_batch *batch, size_t index, quvexa_language language,
                                          char *buffer, size_t size);
/* Persons listed more than once, and rows repeating one listed before. */
QUVEXA_API int64_t quvexa_batch_repeated_persons(const quvexa_batch *batch);
QUVEXA_API int64_t quvexa_batch_duplicate_rows(const quvexa_batch *batch);

/* ---- Whole lists ------------------------------------------------------- */

typedef enum quvexa_output_format {
    QUVEXA_FORMAT_BY_NAME = 0, /* a workbook when the output's name ends in .xlsx, else CSV */
    QUVEXA_FORMAT_CSV = 1,
    QUVEXA_FORMAT_XLSX = 2
} quvexa_output_format;

/* quvexa-check's options; strings may be NULL for the default. */
typedef struct quvexa_file_options {
    size_t struct_size;
    quvexa_language language; /* headers, verdicts and notes */
    quvexa_output_format format;
    int threads;        /* 0: one per core */
    uint32_t today;     /* yyyymmdd; 0: today */
    uint32_t age_on;    /* yyyymmdd; 0: the day of the check (today) */
    int summary_only;   /* counts only: no output is written */
    int only_problems;  /* write the header and the rows needing attention */
    int duplicates;     /* 1 by default */
    int cross_check;    /* 1 by default */
    const char *column; /* the number column by header name or 1-based number */
    const char *sheet;  /* a workbook's sheet by name or 1-based number */
    int64_t header_row; /* 1-based; 0: found */
    const char *sex_column;
    const char *birth_column;
    const char *input_encoding;  /* "utf-8", "gb18030"; NULL: told from the content */
    const char *output_encoding; /* NULL: UTF-8 with a byte order mark */
} quvexa_file_options;
QUVEXA_API void quvexa_file_options_init(quvexa_file_options *options);

typedef struct quvexa_progress {
    int64_t bytes_done;
    int64_t bytes_total; /* -1: not known (standard input) */
    int64_t rows;
} quvexa_progress;
/* Called on the calling thread at most every 50 ms or so and at the end.
 * Returning non-zero cancels the run: nothing is written and the call
 * returns QUVEXA_ERROR_CANCELLED. */
typedef int (*quvexa_progress_fn)(const quvexa_progress *progress, void *user);

typedef struct quvexa_summary {
    int64_t rows;
    int64_t total_rows;                     /* rows a cell names a total (合计), not checked */
    int64_t verdicts[QUVEXA_VERDICT_COUNT]; /* by quvexa_verdict */
    int64_t doc_types[QUVEXA_DOC_TYPE_COUNT];
    int64_t duplicate_rows;
    int64_t repeated_persons;
    int64_t cross_mismatches;
    int64_t unreadable_values;
    int64_t problem_rows; /* rows reported as damaged (quote, bytes, columns) */
    /* What was read: the sheet ("" for CSV), the 0-based column, its
     * heading and the 1-based header row (0: none). */
    char sheet[256];
    int column;
    char heading[256];
    int64_t header_row;
} quvexa_summary;

/* Checks the list at input into output, as quvexa-check does (output may
 * be NULL with summary_only). The checker's region table is used. Returns
 * QUVEXA_OK and fills *summary, or the failure with error (a failed run
 * leaves output as it was). */
QUVEXA_API quvexa_status quvexa_check_file(const quvexa_checker *checker, const char *input, const char *output,
                                           const quvexa_file_options *options, quvexa_progress_fn progress, void *user,
                                           quvexa_summary *summary, quvexa_error *error);

#ifdef __cplusplus
}
#endif

#endif /* QUVEXA_QUVEXA_H */
