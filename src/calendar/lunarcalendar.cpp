/*
 * Converts between Gregorian day numbers and lunar dates by walking packed per-year tables, and
 * names the solar term, festivals and zodiac sign of a day. Each year's month word gives one bit
 * per month: 30 days when the bit is set, else 29. A nibble of kLeapMonths gives the year's leap
 * month. yearStarts sums these lengths once into each year's first day number. toLunar and
 * toDayNumber then walk from there in opposite directions over the same month order, with a leap
 * month following the month it repeats. Outside the tables both walks use fixed 30-day months, so
 * they still agree.
 */
#include "calendar/lunarcalendar.h"

#include "calendar/lunartables.h"

#include <array>

namespace lunar {
namespace {

const QDate kDayZero(1899, 12, 31);
// Past the tables the walk goes on in plain years of twelve 30-day months,
// so that it always ends and stays invertible.
constexpr int kPlainYearDays = 360;

bool inTables(int year) { return year >= kFirstYear && year <= kLastYear; }

// Reads bit b of the year's month word, counting from the least significant bit.
int bit(int year, int b) { return (kMonthWords[year - kFirstYear] >> b) & 1; }

// Day number of lunar New Year of each table year, and one past the end.
const std::array<int, kYearCount + 1> &yearStarts()
{
    static const std::array<int, kYearCount + 1> starts = [] {
        std::array<int, kYearCount + 1> s{};
        // Day number 31, which is 1900-01-31, opens lunar year kFirstYear. Days 1 to 30 belong to
        // the month before it, and toLunar and toDayNumber handle those days separately.
        s[0] = 31;
        for (int i = 0; i < kYearCount; ++i)
            s[i + 1] = s[i] + yearDays(kFirstYear + i);
        return s;
    }();
    return starts;
}

const QString kStems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
const QString kBranches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
const QString kAnimals = QStringLiteral("鼠牛虎兔龙蛇马羊猴鸡狗猪");
const QStringList kTerms = {
    QStringLiteral("小寒"), QStringLiteral("大寒"), QStringLiteral("立春"), QStringLiteral("雨水"),
    QStringLiteral("惊蛰"), QStringLiteral("春分"), QStringLiteral("清明"), QStringLiteral("谷雨"),
    QStringLiteral("立夏"), QStringLiteral("小满"), QStringLiteral("芒种"), QStringLiteral("夏至"),
    QStringLiteral("小暑"), QStringLiteral("大暑"), QStringLiteral("立秋"), QStringLiteral("处暑"),
    QStringLiteral("白露"), QStringLiteral("秋分"), QStringLiteral("寒露"), QStringLiteral("霜降"),
    QStringLiteral("立冬"), QStringLiteral("小雪"), QStringLiteral("大雪"), QStringLiteral("冬至"),
};

// Gives a remainder in 0 to n-1 even when a is negative. For example, mod(-3, 10) is 7, where -3 %
// 10 alone would be -3.
int mod(int a, int n) { return ((a % n) + n) % n; }

struct DayText {
    int month;
    int day;
    const char16_t *text;
};

const DayText kLunarFeasts[] = {
    {1, 1, u"春节"},
    {1, 15, u"元宵节"},
    {2, 1, u"中和节"},
    {2, 2, u"龙抬头节"},
    {3, 23, u"妈祖生辰"},
    {7, 7, u"七夕情人节"},
    {7, 15, u"中元节(鬼节、盂兰盆)"},
    {8, 15, u"中秋节"},
    {9, 9, u"重阳节 中国老年节"},
    {12, 8, u"腊八节"},
    {12, 24, u"小年"},
};

// n picks the nth such weekday of the month, counted as feast counts it: days 1 to 7 hold the
// first, days 8 to 14 the second, and so on.
struct WeekdayRule {
    int month;
    int n;
    int weekday;  // 1 Monday to 7 Sunday
    const char16_t *text;
};

// Several rules can match the same day; feast appends each match followed by a space.
const WeekdayRule kWeekdayFeasts[] = {
    {1, 1, 7, u"黑人日"},
    {4, 3, 7, u"世界儿童日"},
    {4, 4, 3, u"秘书节"},
    {5, 2, 7, u"母亲节 救助贫困母亲日"},
    {5, 3, 7, u"全国助残日"},
    {5, 3, 2, u"国际牛奶日"},
    {6, 3, 7, u"父亲节"},
    {7, 1, 6, u"国际合作节"},
    {7, 3, 7, u"被奴役国家周"},
    {9, 1, 1, u"劳动日"},
    {9, 3, 6, u"全民国防教育日"},
    {9, 3, 2, u"国际和平日(2002年前)"},
    {9, 4, 7, u"国际聋人节 世界儿童日"},
    {10, 1, 1, u"国际住房日"},
    {10, 2, 1, u"感恩节(Canada) Thanksgiving Day"},
    {10, 2, 3, u"国际减轻自然灾害日"},
    {12, 2, 7, u"国际儿童电视广播日"},
};

// n is unused here: these fall on the last such weekday of the month.
const WeekdayRule kLastWeekdayFeasts[] = {
    {1, 0, 7, u"世界麻风日"},
    {3, 0, 1, u"全国中小学生安全教育日"},
    {9, 0, 7, u"国际海事日 世界心脏日"},
};

// Entries match on exact month and day, and feast appends their text with no separator.
const DayText kFixedFeasts[] = {
    {1, 1, u"元旦"},
    {2, 2, u"世界湿地日"},
    {2, 7, u"国际声援南非日"},
    {2, 10, u"国际气象节"},
    {2, 14, u"情人节"},
    {2, 15, u"中国12亿人口日"},
    {2, 21, u"反对殖民制度斗争日"},
    {2, 24, u"第三世界青年日"},
    {2, 28, u"世界居住条件调查日"},
    {3, 1, u"国际海豹日"},
    {3, 3, u"全国爱耳日"},
    {3, 5, u"学雷锋纪念日 中国青年志愿者服务日"},
    {3, 8, u"国际劳动妇女节"},
    {3, 12, u"植树节 孙中逝世纪念日"},
    {3, 14, u"国际警察日"},
    {3, 15, u"国际消费者权益日"},
    {3, 16, u"手拉手情系贫困小伙伴全国统一行动日"},
    {3, 17, u"中国国医节 国际航海日"},
    {3, 18, u"全国科技人才活动日"},
    {3, 21, u"世界森林日 消除种族歧视国际日 世界儿歌日 世界睡眠日"},
    {3, 22, u"世界水日"},
    {3, 23, u"世界气象日"},
    {3, 24, u"世界防治结核病日"},
    {3, 30, u"巴勒斯坦国土日"},
    {3, 31, u"安全教育日"},
    {4, 1, u"愚人节 全国爱国卫生运动日"},
    {4, 2, u"国际儿童图书日"},
    {4, 7, u"世界卫生日"},
    {4, 21, u"全国企业家活动日"},
    {4, 22, u"世界地球日 世界法律日"},
    {4, 23, u"世界图书图书和版权日 莎士比亚节"},
    {4, 24, u"世界青年反对殖民主义日 亚非新闻工作者日"},
    {4, 25, u"全国预防接种宣传日"},
    {4, 26, u"世界知识产权日"},
    {4, 27, u"联谊城日"},
    {4, 30, u"全国交通安全反思日"},
    {5, 1, u"国际劳动节 国际示威游行日"},
    {5, 3, u"世界哮喘日"},
    {5, 4, u"中国青年节 五四运动纪念日 科技传播日"},
    {5, 5, u"全国碘缺乏病防治日"},
    {5, 8, u"世界红十字日 世界微笑日"},
    {5, 12, u"国际护士节"},
    {5, 15, u"世界家庭(咨询)日"},
    {5, 17, u"世界电信日"},
    {5, 18, u"国际博物日"},
    {5, 20, u"中国学生营养日 全国母乳喂养宣传日"},
    {5, 26, u"世界向人体条件挑战日"},
    {5, 30, u"『五卅』反对帝国主义运动纪念日"},
    {5, 31, u"世界无烟日"},
    {6, 1, u"国际儿童节"},
    {6, 5, u"国际环境保护日"},
    {6, 6, u"全国爱眼日"},
    {6, 11, u"中国人口日"},
    {6, 17, u"防治荒漠化和干旱日"},
    {6, 20, u"世界难民日"},
    {6, 22, u"中国儿童慈善活动日"},
    {6, 23, u"国际奥林匹克日 世界手球日"},
    {6, 25, u"全国土地日"},
    {6, 26, u"国际禁毒日 国际宪章日"},
    {6, 30, u"世界青年联欢节"},
    {7, 1, u"中国共产党建党日 世界建筑日 香港回归日 亚洲\"三十亿人口日\""},
    {7, 2, u"国际体育记者日"},
    {7, 7, u"中国人民抗日战争纪念日"},
    {7, 11, u"世界(50亿)人口日"},
    {7, 26, u"世界语(言)创建日"},
    {7, 28, u"第一次世界大战爆发"},
    {7, 30, u"非洲妇女日"},
    {8, 1, u"中国建军节"},
    {8, 6, u"国际电影节"},
    {8, 8, u"中国男子节（爸爸节）"},
    {8, 15, u"日本正式宣布无条件投降日"},
    {8, 26, u"全国律师咨询日"},
    {9, 3, u"中国抗日战争胜利纪念日"},
    {9, 8, u"世界扫盲日 国际新闻工作者日"},
    {9, 9, u"毛泽东逝世纪念日"},
    {9, 10, u"中国教师节"},
    {9, 14, u"世界清洁地球日"},
    {9, 16, u"国际臭氧层保护日"},
    {9, 18, u"九.一八事变纪念日"},
    {9, 20, u"国际爱牙日"},
    {9, 21, u"国际和平日(2002年后)"},
    {9, 27, u"世界旅游日"},
    {9, 28, u"孔子诞辰纪念日"},
    {10, 1, u"国庆节 国际音乐日 国际老人节"},
    {10, 2, u"国际和平与民主自由斗争日"},
    {10, 4, u"世界动物日"},
    {10, 8, u"全国高血压日 世界视觉日 国际左撇子日"},
    {10, 9, u"世界邮政日(万国邮联日)"},
    {10, 10, u"辛亥革命纪念日 世界精神卫生日 世界居室卫生日"},
    {10, 11, u"声援南非政治犯日"},
    {10, 13, u"世界保健日 国际教师节 中国少年先锋队诞辰日 采用格林威治时间为国际标准世界日"},
    {10, 14, u"世界标准日"},
    {10, 15, u"国际盲人节（白手杖日）"},
    {10, 16, u"世界粮食日"},
    {10, 17, u"世界消除贫困日"},
    {10, 22, u"世界传统医药日"},
    {10, 24, u"联合国日 世界发展信息日"},
    {10, 28, u"世界\"男性健康日\""},
    {10, 31, u"万圣节前晚 世界勤俭日"},
    {11, 1, u"万圣节"},
    {11, 2, u"万灵节"},
    {11, 7, u"十月社会主义革命纪念日"},
    {11, 8, u"中国记者日"},
    {11, 9, u"全国消防安全宣传教育日"},
    {11, 10, u"世界青年节"},
    {11, 11, u"国际科学与和平周（本日所属的一周）"},
    {11, 12, u"孙中山诞辰纪念日"},
    {11, 14, u"世界糖尿病日"},
    {11, 17, u"国际大学生节 世界学生节"},
    {11, 21, u"世界问候日 世界电视日"},
    {11, 29, u"国际声援巴勒斯坦人民国际日"},
    {12, 1, u"世界艾滋病日"},
    {12, 2, u"废除一切形式奴役世界日"},
    {12, 3, u"世界残疾人日"},
    {12, 4, u"中国法制宣传日"},
    {12, 5, u"国际经济和社会发展志愿人员日 世界弱能人士日"},
    {12, 7, u"国际民航日"},
    {12, 9, u"一二.九运动纪念日 世界足球日"},
    {12, 10, u"世界人权日"},
    {12, 11, u"世界防治哮喘日"},
    {12, 12, u"西安事变纪念日"},
    {12, 13, u"南京大屠杀（1937年）纪念日"},
    {12, 15, u"世界强化免疫日"},
    {12, 20, u"澳门回归纪念日"},
    {12, 21, u"国际篮球日"},
    {12, 24, u"平安夜"},
    {12, 25, u"圣诞节"},
    {12, 26, u"毛泽东诞辰纪念日 圣诞节送礼日"},
    {12, 29, u"国际生物多样性日"},
};

}  // namespace

int dayNumber(QDate date) { return int(kDayZero.daysTo(date)); }

QDate dateOfDayNumber(int n) { return kDayZero.addDays(n); }

int leapMonth(int year)
{
    if (!inTables(year))
        return 0;
    const int i = year - kFirstYear;
    // Two years share one byte: an even index uses the high nibble and an odd index the low
    // nibble.
    const quint8 b = kLeapMonths[i / 2];
    return i % 2 == 0 ? b >> 4 : b & 0x0F;
}

int monthDays(int year, int month, bool leap)
{
    if (!inTables(year))
        return 30;
    const int p = leapMonth(year);
    // Months sit from bit 15 downward, and a leap month takes the bit right after its regular
    // month, shifting every later month down by one. With leap month 4: month 1 reads bit 15,
    // month 4 bit 12, leap month 4 bit 11, and month 5 bit 10.
    int b = 16 - month;
    if (p > 0 && p < month)
        --b;
    if (leap && p == month)
        --b;
    return bit(year, b) ? 30 : 29;
}

int yearDays(int year)
{
    if (!inTables(year))
        return 0;
    int sum = 0;
    for (int m = 1; m <= 12; ++m)
        sum += monthDays(year, m);
    // The leap month is counted once, in addition to the twelve regular months.
    if (const int p = leapMonth(year))
        sum += monthDays(year, p, true);
    return sum;
}

int firstDayNumber() { return 1; }

// yearStarts()[kYearCount] is the first day past the last table year, so the day before it is the
// last covered day.
int lastDayNumber() { return yearStarts()[kYearCount] - 1; }

bool inRange(QDate date)
{
    const int n = dayNumber(date);
    return date.isValid() && n >= firstDayNumber() && n <= lastDayNumber();
}

LunarDay toLunar(int n)
{
    // Days 1 to 30 come before lunar New Year of kFirstYear. They are returned as month 12 of the
    // year before, with the day equal to the day number.
    if (n <= 30)
        return {kFirstYear - 1, 12, n, false};
    const auto &starts = yearStarts();
    int y = kFirstYear;
    int r = n - starts[0];
    // Past the tables the walk uses plain 360-day years of twelve 30-day months. For n =
    // starts[kYearCount] + 400: y becomes kLastYear + 2 and r becomes 40, which gives month 2, day
    // 11.
    if (n >= starts[kYearCount]) {
        r = n - starts[kYearCount];
        y = kLastYear + 1 + r / kPlainYearDays;
        r %= kPlainYearDays;
        return {y, r / 30 + 1, r % 30 + 1, false};
    }
    // A linear scan for the year whose start is the last one not after n.
    while (n >= starts[y - kFirstYear + 1])
        ++y;
    r = n - starts[y - kFirstYear];
    const int p = leapMonth(y);
    for (int m = 1; m <= 12; ++m) {
        const int len = monthDays(y, m);
        if (r < len)
            return {y, m, r + 1, false};
        r -= len;
        // The leap month comes right after its regular month, so its length is tried only after
        // month p itself has been passed.
        if (m == p) {
            const int leapLen = monthDays(y, m, true);
            if (r < leapLen)
                return {y, m, r + 1, true};
            r -= leapLen;
        }
    }
    return {y, 12, r + 1, false};  // not reached within the tables
}

int toDayNumber(const LunarDay &d)
{
    // Mirrors toLunar's first case: before the tables the day number is the day itself, and month
    // and leap are ignored.
    if (d.year < kFirstYear)
        return d.day;
    if (d.year > kLastYear)
        return yearStarts()[kYearCount] + (d.year - kLastYear - 1) * kPlainYearDays
               + (d.month - 1) * 30 + d.day - 1;
    // Starts from the year's first day plus the day offset. The loop then adds every month before
    // d.month, with the leap month counted after its regular month.
    int n = yearStarts()[d.year - kFirstYear] + d.day - 1;
    const int p = leapMonth(d.year);
    for (int m = 1; m < d.month; ++m) {
        n += monthDays(d.year, m);
        if (m == p)
            n += monthDays(d.year, m, true);
    }
    // A day in the leap month lies after the regular month of the same number, so that month's
    // length is added as well.
    if (d.leap && d.month == p)
        n += monthDays(d.year, d.month);
    return n;
}

QString stemBranch(int k)
{
    // Stem and branch advance together, so positions k and k + 60 give the same name.
    return QString(kStems.at(mod(k, 10))) + kBranches.at(mod(k, 12));
}

QString animalOfBranch(int branch) { return QString(kAnimals.at(mod(branch, 12))); }

int firstTermDay(int year, int month)
{
    if (!inTables(year) || month < 1 || month > 12)
        return 0;
    // The high nibble of the month's byte is how many days before the 15th the month's first term
    // falls.
    return 15 - (kTermBytes[year - kFirstYear][month - 1] >> 4);
}

QString solarTerm(QDate date)
{
    if (!date.isValid() || !inTables(date.year()))
        return {};
    const int m = date.month(), d = date.day();
    const quint8 b = kTermBytes[date.year() - kFirstYear][m - 1];
    // Days from the 15th onward are checked against the second term, which falls on 15 plus the
    // low nibble; earlier days are checked against the first term.
    const int t = d >= 15 ? 15 + (b & 0x0F) : 15 - (b >> 4);
    if (d != t)
        return {};
    // There are two terms per month starting with January: a month's first term has the even index
    // 2(m-1), and its second term the next odd index.
    return kTerms.at(2 * (m - 1) + (d > 15 ? 1 : 0));
}

QString lunarFestival(int month, int day, int monthLength, const QString &term)
{
    QString text;
    for (const auto &f : kLunarFeasts) {
        if (f.month == month && f.day == day)
            text = QString::fromUtf16(f.text);
    }
    // These two assignments come after the table, so they replace a table match on the same day;
    // table matches also replace one another, so at most one name is returned.
    if (month == 12 && day == monthLength)
        text = QStringLiteral("除夕");
    if (term == QStringLiteral("清明"))
        text = QStringLiteral("清明节");
    return text;
}

QDate easter(int year)
{
    if (!inTables(year))
        return {};
    QDate equinox;
    const QString spring = QStringLiteral("春分");
    // Searches the 36 days from March 16 for the day solarTerm names 春分; if none is found, the
    // result is a null date.
    for (QDate d(year, 3, 16); d < QDate(year, 3, 16).addDays(36); d = d.addDays(1)) {
        if (solarTerm(d) == spring) {
            equinox = d;
            break;
        }
    }
    if (!equinox.isValid())
        return {};
    const LunarDay l = toLunar(dayNumber(equinox));
    const int len = monthDays(l.year, l.month, l.leap);
    // The full moon is taken as lunar day 15. That is in the equinox's own month when the equinox
    // falls on or before the 15th; otherwise it is in the next month, reached by finishing this
    // month's len days.
    const QDate fullMoon = l.day <= 15 ? equinox.addDays(15 - l.day) : equinox.addDays(len - l.day + 15);
    // dayOfWeek is 7 on Sunday, so a full moon on a Sunday moves a whole week ahead and one on a
    // Monday moves 6 days ahead. The result is always strictly after the full moon.
    return fullMoon.addDays(7 - fullMoon.dayOfWeek() % 7);
}

QString feast(QDate date)
{
    if (!date.isValid())
        return {};
    const int y = date.year(), m = date.month(), d = date.day();
    const int weekday = date.dayOfWeek();
    // Which occurrence of its weekday the date is within the month: day 22 gives nth 4.
    const int nth = (d - 1) / 7 + 1;
    QString text;
    // The window test keeps easter from being computed for dates that cannot be Easter.
    if (date >= QDate(y, 3, 21) && date <= QDate(y, 4, 25) && date == easter(y))
        text = QStringLiteral("复活节 Easter Sunday");
    if (m == 11 && nth == 4 && weekday == 4)
        text += QStringLiteral("感恩节(United States) Thanksgiving Day ");
    for (const auto &r : kWeekdayFeasts) {
        if (r.month == m && r.n == nth && r.weekday == weekday)
            text += QString::fromUtf16(r.text) + QLatin1Char(' ');
    }
    for (const auto &r : kLastWeekdayFeasts) {
        // The last seven days of a month hold exactly one of each weekday, so this test matches
        // only the month's last such weekday.
        if (r.month == m && d > date.daysInMonth() - 7 && r.weekday == weekday)
            text += QString::fromUtf16(r.text) + QLatin1Char(' ');
    }
    for (const auto &f : kFixedFeasts) {
        if (f.month == m && f.day == d)
            text += QString::fromUtf16(f.text);
    }
    return text;
}

QString constellation(QDate date)
{
    // Packs month and day as mmdd: 25 December gives 1225.
    const int a = date.month() * 100 + date.day();
    struct Range {
        int from, to;
        const char16_t *name;
    };
    static const Range signs[] = {
        {321, 419, u"白羊座"}, {420, 520, u"金牛座"}, {521, 620, u"双子座"},
        {621, 722, u"巨蟹座"}, {723, 822, u"狮子座"}, {823, 922, u"处女座"},
        {923, 1022, u"天秤座"}, {1023, 1121, u"天蝎座"}, {1122, 1221, u"射手座"},
        {120, 218, u"水瓶座"}, {219, 320, u"双鱼座"},
    };
    for (const auto &s : signs) {
        if (a >= s.from && a <= s.to)
            return QString::fromUtf16(s.name);
    }
    // Dates that no range covers, 22 December to 19 January, fall through to this sign.
    return QStringLiteral("摩羯座");
}

}  // namespace lunar
