"""The C library's enumerations as Python IntEnums.

The values are libquvexa's, which never change (new ones are added at the
end); the words for them come from the library (see quvexa.words).
"""

from __future__ import annotations

import enum


class Language(enum.IntEnum):
    CHINESE = 0
    ENGLISH = 1


class Verdict(enum.IntEnum):
    """The verdict on a text, in the order quvexa-check counts them."""

    VALID = 0
    VALID_UPGRADED = 1
    BLANK = 2
    BAD_LENGTH = 3
    BAD_CHARACTER = 4
    LOWERCASE_X = 5
    BAD_CHECK = 6
    BAD_DATE = 7
    FUTURE_DATE = 8
    UNKNOWN_REGION = 9
    SPREADSHEET_DAMAGED = 10
    OTHER_DOCUMENT = 11
    MASKED = 12
    UNKNOWN_NATIONALITY = 13


class DocumentType(enum.IntEnum):
    CITIZEN = 0
    HK_MACAO_RESIDENCE_PERMIT = 1
    TAIWAN_RESIDENCE_PERMIT = 2
    FOREIGN_PERMANENT_RESIDENT = 3
    FOREIGN_PERMANENT_RESIDENT_OLD = 4
    HONG_KONG_ID = 5
    MACAO_ID = 6
    TAIWAN_ID = 7
    HK_MACAO_TRAVEL_PERMIT = 8
    TAIWAN_TRAVEL_PERMIT = 9
    CHINESE_PASSPORT = 10
    SOCIAL_CREDIT_CODE = 11
    UNRECOGNISED = 12


class Sex(enum.IntEnum):
    UNKNOWN = 0
    MALE = 1
    FEMALE = 2


class NoteCode(enum.IntEnum):
    """What an item of the notes column says."""

    MISSING_COLUMN = 0
    UNTERMINATED_QUOTE = 1
    UNDECODABLE = 2
    LONG_ROW = 3
    EXTRA_FIELDS = 4
    NUL_BYTE = 5
    TEXT_FORMULA = 6
    TRIMMED = 7
    NORMALISED = 8
    CHECK_SHOULD_BE = 9
    SPREADSHEET_LEFT = 10
    NATIONALITY = 11
    NATIONALITY_CODE = 12
    PROVINCE_CODE = 13
    ONLY_NATIONALITY = 14
    READ_AS_ZERO = 15
    READ_AS_ONE = 16
    READ_AS_ZERO_AND_ONE = 17
    VISIBLE = 18
    NOTHING_VISIBLE = 19
    WITHOUT_BLANKS = 20
