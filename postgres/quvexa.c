/*
 * quvexa: checks Chinese citizen identity numbers inside PostgreSQL, on
 * libquvexa's C interface. One checker a backend (parallel workers open
 * their own), opened on first use and again when quvexa.region_file
 * changes, closed when the backend exits.
 *
 * The library never throws and takes any bytes, so no text can crash a
 * backend or raise an ERROR: a bad text is a verdict. The only ERRORs are a
 * region database that cannot be read and a library that fails for want of
 * memory.
 */
#include "postgres.h"

#include "access/htup_details.h"
#include "catalog/pg_enum.h"
#include "fmgr.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "storage/ipc.h"
#include "utils/builtins.h"
#include "utils/date.h"
#include "utils/datetime.h"
#include "utils/guc.h"
#include "utils/lsyscache.h"
#include "utils/memutils.h"
#include "utils/syscache.h"

#include <quvexa/quvexa.h>

#include <string.h>

PG_MODULE_MAGIC;

/*
 * The day the checks without a date of their own judge against: no birth
 * date a number can carry lies after it, so their answers never depend on
 * the day they are asked, which is what lets them be IMMUTABLE.
 */
#define FAR_FUTURE 99991231u
/* The first day the library takes: every birth date is after it. */
#define FIRST_DAY 10101u

void _PG_init(void);

static char *region_file = NULL;
static int language = QUVEXA_CHINESE;

static const struct config_enum_entry language_options[] = {
	{"zh", QUVEXA_CHINESE, false},
	{"en", QUVEXA_ENGLISH, false},
	{NULL, 0, false}
};

static quvexa_checker *checker = NULL;
/* The setting the checker was opened with (NULL: the built-in table). */
static char *checker_file = NULL;
/* Bumped by every assignment of quvexa.region_file; the checker is trusted
 * while it was opened at the current count, so a row costs one compare. */
static uint64 region_file_changes = 1;
static uint64 checker_changes = 0;

/* -1: not known yet (the database is not chosen when the library loads). */
static int convert_encoding = -1;

static void
assign_region_file(const char *newval, void *extra)
{
	region_file_changes++;
}

static void
close_checker(int code, Datum arg)
{
	if (checker)
		quvexa_close(checker);
	checker = NULL;
}

void
_PG_init(void)
{
	DefineCustomStringVariable("quvexa.region_file",
							   "Region database (an sfzq6.mdb Access file) the quvexa functions name regions from.",
							   "Empty: the national table built into libquvexa. A relative path is read from the data directory.",
							   &region_file,
							   "",
							   PGC_SUSET,
							   0,
							   NULL, assign_region_file, NULL);
	DefineCustomEnumVariable("quvexa.lang",
							 "Language of the words the quvexa functions give: zh or en.",
							 NULL,
							 &language,
							 QUVEXA_CHINESE,
							 language_options,
							 PGC_USERSET,
							 0,
							 NULL, NULL, NULL);
	MarkGUCPrefixReserved("quvexa");
	on_proc_exit(close_checker, (Datum) 0);
}

static bool
same_file(const char *a, const char *b)
{
	if (a == NULL || b == NULL)
		return a == b;
	return strcmp(a, b) == 0;
}

static const quvexa_checker *
open_checker(void)
{
	const char *wanted = (region_file && region_file[0]) ? region_file : NULL;
	quvexa_checker *opened;
	char	   *copy;
	quvexa_error error;

	if (checker && same_file(checker_file, wanted))
	{
		checker_changes = region_file_changes;
		return checker;
	}
	/* Copied first: running out of memory after the open would leak it. */
	copy = wanted ? MemoryContextStrdup(TopMemoryContext, wanted) : NULL;
	opened = quvexa_open(wanted, &error);
	if (!opened)
	{
		if (copy)
			pfree(copy);
		ereport(ERROR,
				(errcode(error.status == QUVEXA_ERROR_MEMORY ? ERRCODE_OUT_OF_MEMORY : ERRCODE_CONFIG_FILE_ERROR),
				 errmsg("quvexa.region_file: cannot open the region database: %s", error.message),
				 errhint("Set quvexa.region_file to a readable sfzq6.mdb, or to '' for the built-in national table.")));
	}
	if (checker)
		quvexa_close(checker);
	if (checker_file)
		pfree(checker_file);
	checker = opened;
	checker_file = copy;
	checker_changes = region_file_changes;
	return checker;
}

static inline const quvexa_checker *
get_checker(void)
{
	if (likely(checker != NULL && checker_changes == region_file_changes))
		return checker;
	return open_checker();
}

/*
 * libquvexa reads and writes UTF-8. A UTF8 database needs nothing; a
 * SQL_ASCII one holds bytes of no known encoding, which the library takes
 * as they are; any other is converted both ways.
 */
static inline bool
needs_conversion(void)
{
	if (unlikely(convert_encoding < 0))
	{
		int			encoding = GetDatabaseEncoding();

		convert_encoding = (encoding != PG_UTF8 && encoding != PG_SQL_ASCII);
	}
	return convert_encoding != 0;
}

static const char *
input_bytes(text *t, size_t *length)
{
	const char *data = VARDATA_ANY(t);
	int			size = VARSIZE_ANY_EXHDR(t);
	char	   *converted;

	if (!needs_conversion())
	{
		*length = (size_t) size;
		return data;
	}
	converted = pg_server_to_any(data, size, PG_UTF8);
	*length = converted == data ? (size_t) size : strlen(converted);
	return converted;
}

static void
fail(quvexa_status status, const quvexa_error *error)
{
	ereport(ERROR,
			(errcode(status == QUVEXA_ERROR_MEMORY ? ERRCODE_OUT_OF_MEMORY : ERRCODE_INTERNAL_ERROR),
			 errmsg("libquvexa: %s", error->message)));
}

/* Text of the library's UTF-8, in the database's encoding. */
static text *
output_text(const char *s, size_t length)
{
	if (needs_conversion())
	{
		char	   *converted = pg_any_to_server(s, (int) length, PG_UTF8);

		return cstring_to_text(converted);
	}
	return cstring_to_text_with_len(s, (int) length);
}

static Datum
word_or_null(const char *word, bool *isnull)
{
	*isnull = word[0] == '\0';
	return *isnull ? (Datum) 0 : PointerGetDatum(output_text(word, strlen(word)));
}

/*
 * Notes can quote the text checked. In a UTF8 database every text is
 * valid UTF-8 and so is what the library makes of it; the check is there
 * so that a fault could never store text the database refuses to read
 * back: bytes that are not UTF-8 become U+FFFD.
 */
static text *
notes_text(const char *s, size_t length)
{
	StringInfoData out;
	size_t		at = 0;

	if (GetDatabaseEncoding() != PG_UTF8 ||
		pg_encoding_verifymbstr(PG_UTF8, s, (int) length) == (int) length)
		return output_text(s, length);
	initStringInfo(&out);
	while (at < length)
	{
		int			good = pg_encoding_verifymbstr(PG_UTF8, s + at, (int) (length - at));

		appendBinaryStringInfo(&out, s + at, good);
		at += (size_t) good;
		if (at < length)
		{
			appendStringInfoString(&out, "\xEF\xBF\xBD");
			at++;
		}
	}
	return cstring_to_text_with_len(out.data, out.len);
}

/*
 * A date as the library's yyyymmdd. It takes the years 1 to 9999; a day
 * before is before every birth date, a day after after every one.
 */
static uint32_t
packed_day(DateADT day)
{
	int			year,
				month,
				mday;

	if (DATE_IS_NOBEGIN(day))
		return FIRST_DAY;
	if (DATE_IS_NOEND(day))
		return FAR_FUTURE;
	j2date(day + POSTGRES_EPOCH_JDATE, &year, &month, &mday);
	if (year < 1)
		return FIRST_DAY;
	if (year > 9999)
		return FAR_FUTURE;
	return (uint32_t) (year * 10000 + month * 100 + mday);
}

static DateADT
date_of_packed(uint32_t day)
{
	return date2j((int) (day / 10000), (int) (day / 100 % 100), (int) (day % 100)) - POSTGRES_EPOCH_JDATE;
}

static void
check_verdict(text *t, uint32_t today, quvexa_verdict *verdict, quvexa_doc_type *type, char *number)
{
	const quvexa_checker *c = get_checker();
	size_t		length;
	const char *bytes = input_bytes(t, &length);
	quvexa_error error;
	quvexa_status status = quvexa_check_verdict(c, bytes, length, today, verdict, type, number, &error);

	if (status != QUVEXA_OK)
		fail(status, &error);
}

static void
check_full(text *t, uint32_t today, uint32_t age_on, quvexa_result *result)
{
	const quvexa_checker *c = get_checker();
	size_t		length;
	const char *bytes = input_bytes(t, &length);
	quvexa_check_options options;
	quvexa_error error;
	quvexa_status status;

	quvexa_check_options_init(&options);
	options.today = today;
	options.age_on = age_on;
	options.duplicates = 0;
	status = quvexa_check(c, bytes, length, &options, result, &error);
	if (status != QUVEXA_OK)
		fail(status, &error);
}

/*
 * The enum types' values by the library's own English words, which are
 * their labels: looked up once a backend, and again if the extension is
 * made anew (new type OIDs).
 */
typedef struct EnumMap
{
	Oid			type;
	int			count;
	Oid			values[QUVEXA_VERDICT_COUNT];
} EnumMap;

static EnumMap verdict_map;
static EnumMap doc_type_map;

static void
fill_enum_map(EnumMap *map, Oid type, int count, const char *(*english) (int))
{
	int			i;

	for (i = 0; i < count; i++)
	{
		const char *label = english(i);
		HeapTuple	tuple = SearchSysCache2(ENUMTYPOIDNAME, ObjectIdGetDatum(type), CStringGetDatum(label));

		if (!HeapTupleIsValid(tuple))
			ereport(ERROR,
					(errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE),
					 errmsg("type %s has no value \"%s\", a word libquvexa %s gives",
							format_type_be(type), label, quvexa_version()),
					 errhint("Update the extension: ALTER EXTENSION quvexa UPDATE.")));
		map->values[i] = ((Form_pg_enum) GETSTRUCT(tuple))->oid;
		ReleaseSysCache(tuple);
	}
	map->count = count;
	map->type = type;
}

static const char *
verdict_english(int v)
{
	return quvexa_verdict_word((quvexa_verdict) v, QUVEXA_ENGLISH);
}

static const char *
doc_type_english(int t)
{
	return quvexa_doc_type_word((quvexa_doc_type) t, QUVEXA_ENGLISH);
}

/* The enum type of argument 0, a domain's base type, or the value's own. */
static Oid
argument_enum_type(FunctionCallInfo fcinfo)
{
	Oid			type = get_fn_expr_argtype(fcinfo->flinfo, 0);
	HeapTuple	tuple;

	if (OidIsValid(type))
		return getBaseType(type);
	tuple = SearchSysCache1(ENUMOID, PG_GETARG_DATUM(0));
	if (!HeapTupleIsValid(tuple))
		ereport(ERROR,
				(errcode(ERRCODE_INVALID_BINARY_REPRESENTATION),
				 errmsg("invalid internal value for enum: %u", PG_GETARG_OID(0))));
	type = ((Form_pg_enum) GETSTRUCT(tuple))->enumtypid;
	ReleaseSysCache(tuple);
	return type;
}

static const EnumMap *
verdicts(Oid type)
{
	if (verdict_map.type != type)
		fill_enum_map(&verdict_map, type, QUVEXA_VERDICT_COUNT, verdict_english);
	return &verdict_map;
}

static const EnumMap *
doc_types(Oid type)
{
	if (doc_type_map.type != type)
		fill_enum_map(&doc_type_map, type, QUVEXA_DOC_TYPE_COUNT, doc_type_english);
	return &doc_type_map;
}

/* The library's value of an enum value; -1 for one it does not know. */
static int
enum_index(const EnumMap *map, Oid value)
{
	int			i;

	for (i = 0; i < map->count; i++)
		if (map->values[i] == value)
			return i;
	return -1;
}

/* A later library's value the enum has no label for cannot be shown. */
static Datum
enum_value(const EnumMap *map, int index)
{
	if (index < 0 || index >= map->count)
		ereport(ERROR,
				(errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE),
				 errmsg("libquvexa %s gave value %d, which type %s lacks",
						quvexa_version(), index, format_type_be(map->type))));
	return ObjectIdGetDatum(map->values[index]);
}

/* The 18-character number of a citizen, or NULL. */
PG_FUNCTION_INFO_V1(cnid_normalize);
Datum
cnid_normalize(PG_FUNCTION_ARGS)
{
	quvexa_verdict verdict;
	quvexa_doc_type type;
	char		number[19];

	check_verdict(PG_GETARG_TEXT_PP(0), FAR_FUTURE, &verdict, &type, number);
	/*
	 * The number is given whenever its digits and check character make one
	 * whole number with a real birth date: its region is not asked, so that
	 * the answer does not hang on quvexa.region_file (and can be indexed).
	 */
	if (type != QUVEXA_CITIZEN || strlen(number) != 18)
		PG_RETURN_NULL();
	switch (verdict)
	{
		case QUVEXA_VALID:
		case QUVEXA_VALID_UPGRADED:
		case QUVEXA_LOWERCASE_X:
		case QUVEXA_UNKNOWN_REGION:
			PG_RETURN_TEXT_P(cstring_to_text_with_len(number, 18));
		default:
			PG_RETURN_NULL();
	}
}

PG_FUNCTION_INFO_V1(cnid_valid);
Datum
cnid_valid(PG_FUNCTION_ARGS)
{
	quvexa_verdict verdict;

	check_verdict(PG_GETARG_TEXT_PP(0), packed_day(PG_GETARG_DATEADT(1)), &verdict, NULL, NULL);
	PG_RETURN_BOOL(verdict == QUVEXA_VALID || verdict == QUVEXA_VALID_UPGRADED);
}

/* What cnid_check keeps between rows of one call site. */
typedef struct CheckCache
{
	TupleDesc	desc;
	Oid			verdict_type;
	Oid			doc_type_type;
} CheckCache;

enum
{
	COLUMN_NUMBER, COLUMN_VERDICT, COLUMN_DOC_TYPE, COLUMN_PROVINCE, COLUMN_CITY, COLUMN_COUNTY,
	COLUMN_BIRTH_DATE, COLUMN_SEX, COLUMN_AGE, COLUMN_NOTES, COLUMN_COUNT
};

PG_FUNCTION_INFO_V1(cnid_check);
Datum
cnid_check(PG_FUNCTION_ARGS)
{
	CheckCache *cache = (CheckCache *) fcinfo->flinfo->fn_extra;
	const quvexa_checker *c;
	quvexa_result r;
	uint32_t	today = packed_day(PG_GETARG_DATEADT(1));
	Datum		values[COLUMN_COUNT];
	bool		nulls[COLUMN_COUNT];
	char		notes[2048];
	size_t		notes_length;
	uint32_t	names[3];
	int			i;

	if (cache == NULL)
	{
		TupleDesc	desc;
		MemoryContext old;

		if (get_call_result_type(fcinfo, NULL, &desc) != TYPEFUNC_COMPOSITE || desc->natts != COLUMN_COUNT)
			ereport(ERROR,
					(errcode(ERRCODE_DATATYPE_MISMATCH),
					 errmsg("cnid_check must return cnid_result of %d fields", COLUMN_COUNT)));
		old = MemoryContextSwitchTo(fcinfo->flinfo->fn_mcxt);
		cache = palloc(sizeof *cache);
		cache->desc = BlessTupleDesc(CreateTupleDescCopy(desc));
		MemoryContextSwitchTo(old);
		cache->verdict_type = TupleDescAttr(cache->desc, COLUMN_VERDICT)->atttypid;
		cache->doc_type_type = TupleDescAttr(cache->desc, COLUMN_DOC_TYPE)->atttypid;
		fcinfo->flinfo->fn_extra = cache;
	}

	check_full(PG_GETARG_TEXT_PP(0), today, today, &r);
	c = get_checker();
	memset(nulls, 0, sizeof nulls);

	nulls[COLUMN_NUMBER] = r.number[0] == '\0';
	values[COLUMN_NUMBER] = nulls[COLUMN_NUMBER] ? (Datum) 0 : PointerGetDatum(cstring_to_text(r.number));
	values[COLUMN_VERDICT] = enum_value(verdicts(cache->verdict_type), (int) r.verdict);
	values[COLUMN_DOC_TYPE] = enum_value(doc_types(cache->doc_type_type), (int) r.doc_type);
	names[0] = r.province_name;
	names[1] = r.city_name;
	names[2] = r.county_name;
	for (i = 0; i < 3; i++)
		values[COLUMN_PROVINCE + i] = word_or_null(quvexa_name(c, names[i]), &nulls[COLUMN_PROVINCE + i]);
	nulls[COLUMN_BIRTH_DATE] = r.birth_date == 0;
	values[COLUMN_BIRTH_DATE] = nulls[COLUMN_BIRTH_DATE] ? (Datum) 0 : DateADTGetDatum(date_of_packed(r.birth_date));
	values[COLUMN_SEX] = word_or_null(quvexa_sex_word(r.sex, (quvexa_language) language), &nulls[COLUMN_SEX]);
	nulls[COLUMN_AGE] = r.age < 0;
	values[COLUMN_AGE] = Int32GetDatum(r.age);

	notes_length = r.note_count ? quvexa_notes_text(&r, (quvexa_language) language, notes, sizeof notes) : 0;
	nulls[COLUMN_NOTES] = notes_length == 0;
	if (notes_length >= sizeof notes)
	{
		char	   *whole = palloc(notes_length + 1);

		quvexa_notes_text(&r, (quvexa_language) language, whole, notes_length + 1);
		values[COLUMN_NOTES] = PointerGetDatum(notes_text(whole, notes_length));
	}
	else if (notes_length > 0)
		values[COLUMN_NOTES] = PointerGetDatum(notes_text(notes, notes_length));

	PG_RETURN_DATUM(HeapTupleGetDatum(heap_form_tuple(cache->desc, values, nulls)));
}

PG_FUNCTION_INFO_V1(cnid_birth_date);
Datum
cnid_birth_date(PG_FUNCTION_ARGS)
{
	quvexa_result r;

	check_full(PG_GETARG_TEXT_PP(0), FAR_FUTURE, FAR_FUTURE, &r);
	if (r.birth_date == 0)
		PG_RETURN_NULL();
	PG_RETURN_DATEADT(date_of_packed(r.birth_date));
}

PG_FUNCTION_INFO_V1(cnid_sex);
Datum
cnid_sex(PG_FUNCTION_ARGS)
{
	quvexa_result r;
	bool		isnull;
	Datum		word;

	check_full(PG_GETARG_TEXT_PP(0), FAR_FUTURE, FAR_FUTURE, &r);
	word = word_or_null(quvexa_sex_word(r.sex, (quvexa_language) language), &isnull);
	if (isnull)
		PG_RETURN_NULL();
	PG_RETURN_DATUM(word);
}

/*
 * Completed years (周岁) by the library's rule. A day past the year 9999,
 * which the library does not take, is counted as the same day of 9999 and
 * the years between added: the rule looks at the month and day alone.
 */
PG_FUNCTION_INFO_V1(cnid_age);
Datum
cnid_age(PG_FUNCTION_ARGS)
{
	DateADT		on = PG_GETARG_DATEADT(1);
	uint32_t	day = packed_day(on);
	int			years_past = 0;
	quvexa_result r;

	/* No one has an age at the ends of time. */
	if (DATE_NOT_FINITE(on))
		PG_RETURN_NULL();
	{
		int			year,
					month,
					mday;

		j2date(on + POSTGRES_EPOCH_JDATE, &year, &month, &mday);
		if (year > 9999)
		{
			years_past = year - 9999;
			/* 9999 is a common year: 29 February counts as 28 February there. */
			day = (uint32_t) (99990000 + month * 100 + (month == 2 && mday == 29 ? 28 : mday));
		}
	}
	check_full(PG_GETARG_TEXT_PP(0), day, day, &r);
	if (r.age < 0)
		PG_RETURN_NULL();
	PG_RETURN_INT32(r.age + years_past);
}

/* The province, city and county names, joined as the query window shows them. */
PG_FUNCTION_INFO_V1(cnid_region);
Datum
cnid_region(PG_FUNCTION_ARGS)
{
	const quvexa_checker *c;
	quvexa_result r;
	StringInfoData joined;

	check_full(PG_GETARG_TEXT_PP(0), FAR_FUTURE, FAR_FUTURE, &r);
	c = get_checker();
	initStringInfo(&joined);
	appendStringInfoString(&joined, quvexa_name(c, r.province_name));
	appendStringInfoString(&joined, quvexa_name(c, r.city_name));
	appendStringInfoString(&joined, quvexa_name(c, r.county_name));
	if (joined.len == 0)
		PG_RETURN_NULL();
	PG_RETURN_TEXT_P(output_text(joined.data, (size_t) joined.len));
}

PG_FUNCTION_INFO_V1(cnid_verdict_word);
Datum
cnid_verdict_word(PG_FUNCTION_ARGS)
{
	int			v = enum_index(verdicts(argument_enum_type(fcinfo)), PG_GETARG_OID(0));
	bool		isnull;
	Datum		word = word_or_null(quvexa_verdict_word((quvexa_verdict) v, (quvexa_language) language), &isnull);

	if (isnull)
		PG_RETURN_NULL();
	PG_RETURN_DATUM(word);
}

PG_FUNCTION_INFO_V1(cnid_doc_type_word);
Datum
cnid_doc_type_word(PG_FUNCTION_ARGS)
{
	int			t = enum_index(doc_types(argument_enum_type(fcinfo)), PG_GETARG_OID(0));
	bool		isnull;
	Datum		word = word_or_null(quvexa_doc_type_word((quvexa_doc_type) t, (quvexa_language) language), &isnull);

	if (isnull)
		PG_RETURN_NULL();
	PG_RETURN_DATUM(word);
}
