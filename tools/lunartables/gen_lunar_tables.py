#!/usr/bin/env python3
"""Generates the lunar calendar tables of src/calendar/lunartables.cpp.

Sources (Debian packages, needed only here, not by the build or the tests):
- python3-lunardate: the published Chinese calendar (month starts, leap
  months), read day by day through its public conversion;
- libswe2.0: the Swiss Ephemeris with its built-in Moshier ephemeris (no
  data files), for the days of the 24 solar terms, and for an independent
  check of the months: new moons and terms laid out by the calendar's rules:

- a month begins on the civil day of the new moon, in China's time
  (Beijing local mean time, UTC+7:45:40, before 1929; UTC+8 from 1929 on);
- the month holding the winter solstice is month 11;
- a year between two month-11s with 13 months has a leap month: the first
  month of it that holds no principal term (the terms at multiples of 30
  degrees of solar longitude);
- solar terms fall on the civil day of the moment the sun reaches their
  longitude, in the same time.

The published months differ from the computed ones in a handful of months
where the new moon falls within minutes of midnight or where the calendar of
the time was made otherwise; the generator lists them on stderr.

python3-lunardate itself is wrong in four years, where the computed months are
taken instead (CORRECTED_YEARS): the months beginning 1933-07-23 (new moon
00:03), 1954-11-25 (20:30), 1956-12-02 (16:12) and 1978-09-03 (00:08), China
time; it puts each a day off. Checked again by Meeus' new-moon series
(Astronomical Algorithms, ch. 49). 1906's fourth month (new moon 23:52 local
mean time on 04-23) stays as the source has it (04-24): the official calendar
of that time was made by older methods, so the computation proves nothing
there.

Run by hand when the tables must be made again; the output is committed:
    apt-get install python3-lunardate libswe2.0
    /usr/bin/python3 tools/lunartables/gen_lunar_tables.py > src/calendar/lunartables.cpp
"""
import ctypes
import datetime
import math
import sys

FIRST, LAST = 1900, 2056

swe = ctypes.CDLL("libswe.so.2.0")
swe.swe_julday.restype = ctypes.c_double
swe.swe_julday.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_double, ctypes.c_int]
swe.swe_calc_ut.restype = ctypes.c_int
swe.swe_calc_ut.argtypes = [ctypes.c_double, ctypes.c_int, ctypes.c_int,
                            ctypes.POINTER(ctypes.c_double), ctypes.c_char_p]
swe.swe_solcross_ut.restype = ctypes.c_double
swe.swe_solcross_ut.argtypes = [ctypes.c_double, ctypes.c_double, ctypes.c_int, ctypes.c_char_p]

SE_SUN, SE_MOON, SEFLG_MOSEPH = 0, 1, 4
GREG = 1
_err = ctypes.create_string_buffer(256)
_xx = (ctypes.c_double * 6)()


def longitude(jd_ut, body):
    if swe.swe_calc_ut(jd_ut, body, SEFLG_MOSEPH, _xx, _err) < 0:
        raise RuntimeError(_err.value.decode())
    return _xx[0]


def elongation(jd_ut):
    """Moon minus sun, in degrees, folded into -180..180."""
    d = longitude(jd_ut, SE_MOON) - longitude(jd_ut, SE_SUN)
    return (d + 180.0) % 360.0 - 180.0


def new_moon_near(jd_guess):
    """The new moon closest to jd_guess (within a few days), by secant steps."""
    a, b = jd_guess - 1.0, jd_guess + 1.0
    fa, fb = elongation(a), elongation(b)
    for _ in range(60):
        c = b - fb * (b - a) / (fb - fa)
        fc = elongation(c)
        a, fa, b, fb = b, fb, c, fc
        if abs(b - a) < 1e-7:
            break
    return b


def tz_days(jd_ut):
    """China's civil-time offset from UT, in days, for the moment jd_ut."""
    if jd_ut < swe.swe_julday(1929, 1, 1, 0.0, GREG) - 8.0 / 24.0:
        return (7 + 45 / 60 + 40 / 3600) / 24.0
    return 8.0 / 24.0


def civil_date(jd_ut):
    """Civil date in China of the moment jd_ut, as a datetime.date."""
    jd = jd_ut + tz_days(jd_ut) + 0.5
    return datetime.date(1858, 11, 17) + datetime.timedelta(days=math.floor(jd - 2400001.0))


def sun_reaches(lon, jd_from):
    r = swe.swe_solcross_ut(float(lon), jd_from, SEFLG_MOSEPH, _err)
    if r < jd_from:
        raise RuntimeError(_err.value.decode())
    return r


def new_moon_days(first_year, last_year):
    """Civil dates of every new moon from December of first_year - 1 to January of last_year + 1."""
    mean = 29.530588861
    jd = swe.swe_julday(first_year - 1, 11, 15, 0.0, GREG)
    end = swe.swe_julday(last_year + 1, 2, 15, 0.0, GREG)
    days = []
    jd = new_moon_near(jd)
    while jd < end:
        days.append(civil_date(jd))
        jd = new_moon_near(jd + mean)
    return days


def term_days(year):
    """Civil dates of the 24 solar terms of a Gregorian year, January's first term first."""
    out = []
    jd = swe.swe_julday(year, 1, 1, 0.0, GREG)
    for i in range(24):
        lon = (285 + 15 * i) % 360
        jd = sun_reaches(lon, jd)
        out.append(civil_date(jd))
        jd += 10.0
    return out


def lunar_months():
    """Every lunar month of years FIRST - 1 to LAST + 1: (start date, number, leap)."""
    moons = new_moon_days(FIRST - 1, LAST + 2)
    terms = {y: term_days(y) for y in range(FIRST - 2, LAST + 3)}
    principal = sorted(d for y in terms for i, d in enumerate(terms[y]) if i % 2 == 1)

    def month_start_of(day):
        return max(m for m in moons if m <= day)

    months = []
    for y in range(FIRST - 1, LAST + 2):
        a = month_start_of(terms[y - 1][23])  # the month of the winter solstice of y - 1
        b = month_start_of(terms[y][23])
        starts = [m for m in moons if a <= m < b]
        leap_at = None
        if len(starts) == 13:
            for i, s in enumerate(starts):
                nxt = starts[i + 1] if i + 1 < len(starts) else b
                if not any(s <= t < nxt for t in principal):
                    leap_at = i
                    break
            assert leap_at is not None and leap_at > 0
        num = 11
        for i, s in enumerate(starts):
            leap = i == leap_at
            if i > 0 and not leap:
                num = num % 12 + 1
            months.append((s, num, leap))
    # lengths from the next month's start
    out = []
    for i in range(len(months) - 1):
        s, n, leap = months[i]
        out.append((s, n, leap, (months[i + 1][0] - s).days))
    return out


def lunar_years(months):
    """year -> list of (number, leap, length) in order, for FIRST to LAST."""
    years = {}
    y = None
    for s, n, leap, length in months:
        if n == 1 and not leap:
            y = s.year
        if y is not None and FIRST <= y <= LAST:
            years.setdefault(y, []).append((n, leap, length, s))
    return years


def month_word(ms):
    word, bit = 0, 15
    for n, leap, length, s in ms:
        if length == 30:
            word |= 1 << bit
        bit -= 1
    assert bit >= 2
    return word


def leap_of(ms):
    for n, leap, length, s in ms:
        if leap:
            return n
    return 0


def term_bytes(year):
    days = term_days(year)
    out = []
    for m in range(12):
        d1, d2 = days[2 * m], days[2 * m + 1]
        assert d1.month == m + 1 and d2.month == m + 1
        h, l = 15 - d1.day, d2.day - 15
        assert 0 <= h <= 15 and 0 <= l <= 15
        out.append(h << 4 | l)
    return out


def emit(years):
    assert sorted(years) == list(range(FIRST, LAST + 1))
    assert years[FIRST][0][3] == datetime.date(1900, 1, 31)
    w = sys.stdout.write
    w("// Generated by tools/lunartables/gen_lunar_tables.py: months of the published\n")
    w("// calendar, solar-term days computed from the Sun's position. Do not edit.\n")
    w('#include "calendar/lunartables.h"\n\nnamespace lunar {\n\n')
    w("const std::array<quint16, kYearCount> kMonthWords = {\n")
    ys = list(range(FIRST, LAST + 1))
    for i in range(0, len(ys), 8):
        w("    " + " ".join("0x%04X," % month_word(years[y]) for y in ys[i:i + 8]) + "  // %d\n" % ys[i])
    w("};\n\n")
    # two years to a byte, the even offset from FIRST in the high half
    leaps = [leap_of(years[y]) for y in ys] + [0]
    packed = [leaps[i] << 4 | leaps[i + 1] for i in range(0, len(ys), 2)]
    w("const std::array<quint8, kLeapByteCount> kLeapMonths = {\n")
    for i in range(0, len(packed), 10):
        w("    " + " ".join("0x%02X," % b for b in packed[i:i + 10]) + "  // %d\n" % (FIRST + 2 * i))
    w("};\n\n")
    w("const std::array<std::array<quint8, 12>, kYearCount> kTermBytes = {{\n")
    for y in ys:
        w("    {" + ", ".join("0x%02X" % b for b in term_bytes(y)) + "},  // %d\n" % y)
    w("}};\n\n}  // namespace lunar\n")


def published_years():
    """The months of the published calendar: year -> list of (number, leap, length, start)."""
    sys.path.insert(0, "/usr/lib/python3/dist-packages")
    from lunardate import LunarDate
    years = {}
    day = datetime.date(1900, 1, 31)
    cur = None
    while True:
        ld = LunarDate.fromSolarDate(day.year, day.month, day.day)
        if ld.year > LAST:
            break
        if ld.day == 1:
            cur = [ld.month, bool(ld.isLeapMonth), 0, day]
            years.setdefault(ld.year, []).append(cur)
        assert cur is not None and ld.day == cur[2] + 1
        cur[2] += 1
        day += datetime.timedelta(days=1)
    return {y: [tuple(m) for m in ms] for y, ms in years.items()}


# Years whose months come from the computation, not from python3-lunardate.
CORRECTED_YEARS = (1933, 1954, 1956, 1978)


def report_differences(published, computed):
    for y in sorted(published):
        if published[y] != computed[y]:
            p = [(n, l, d, str(s)) for n, l, d, s in published[y]]
            c = [(n, l, d, str(s)) for n, l, d, s in computed[y]]
            for a, b in zip(p, c):
                if a != b:
                    sys.stderr.write("%d: published %s, computed %s\n" % (y, a, b))


if __name__ == "__main__":
    published = published_years()
    computed = lunar_years(lunar_months())
    report_differences(published, computed)
    for y in CORRECTED_YEARS:
        published[y] = computed[y]
    emit(published)
