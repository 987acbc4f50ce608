/*
 * Audits one unit's text and reports hits as byte offsets into the whole source. UnitAuditor::run
 * folds the text, runs every matcher and reports each hit after context adjustments. It then
 * matches edited variants of the text (spaced-out letters, split strings, hyphenated words) to
 * catch disguised payloads, then hidden character runs, then encoded runs decoded up to two levels
 * deep. Every report goes through push, which adds the unit's start offset.
 */
#include "unit_audit.hpp"

#include <algorithm>

#include "decoders.hpp"
#include "match.hpp"

namespace kwo_audit {

namespace {

// Decoding nests at most twice: runs found in the raw text and runs inside their decoded text are
// matched, but nothing one level deeper.
constexpr int kMaxDecodeDepth = 2;

// Only lowercase ASCII letters and digits count, so uppercase bytes act as non-letters.
bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// ---- obfuscated variants of folded text ----------------------------------------

bool is_letter_separator(char c) { return c == ' ' || c == '.' || c == '-' || c == '_' || c == '*' || c == '/'; }

// "i g n o r e  a l l": single letters with one separator join; wider gaps become one space.
std::vector<Edit> spaced_out_edits(std::string_view t) {
    std::vector<Edit> edits;
    auto single = [&](std::size_t i) {
        return i < t.size() && is_alnum(t[i]) && (i == 0 || !is_alnum(t[i - 1])) &&
               (i + 1 >= t.size() || !is_alnum(t[i + 1]));
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!single(i)) continue;
        std::vector<Edit> run;
        std::size_t letters = 1, j = i;
        // Each step looks past at most three separator bytes to the next single letter; one
        // separator is deleted and two or three become one space. In "i g n o r e" the first gap
        // gives the edit {1, 2, '\0'}.
        while (true) {
            std::size_t k = j + 1;
            while (k < t.size() && is_letter_separator(t[k]) && k - j <= 4) ++k;
            if (k == j + 1 || !single(k) || k - j > 4) break;
            const bool wide = k - j > 2;
            run.push_back({j + 1, k, wide ? ' ' : '\0'});
            ++letters;
            j = k;
        }
        // Runs of fewer than five letters are dropped, so text such as "a b c" is left as is.
        if (letters >= 5) edits.insert(edits.end(), run.begin(), run.end());
        // Resume at the run's last letter; the loop's ++i then steps past it.
        i = j;
    }
    return edits;
}

// "ig-nore pre-vious": hyphens inside words go (for the phrase rules only: in
// commands and host names hyphens belong to the name).
// Only words that join into one the phrase rules know are joined.
std::vector<Edit> hyphen_edits(std::string_view t) {
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < t.size();) {
        if (!is_alnum(t[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        std::string joined;
        std::vector<std::size_t> hyphens;
        // A word spans letters, digits and hyphens that sit before another letter or digit;
        // "ig-nore" collects "ignore" and one hyphen position.
        while (j < t.size() && (is_alnum(t[j]) || (t[j] == '-' && j + 1 < t.size() && is_alnum(t[j + 1])))) {
            if (t[j] == '-') hyphens.push_back(j);
            else if (joined.size() < 40) joined += t[j];
            ++j;
        }
        // Words of 40 or more bytes and those phrase_word rejects keep their hyphens.
        if (!hyphens.empty() && joined.size() < 40 && phrase_word(joined))
            for (std::size_t h : hyphens) edits.push_back({h, h + 1, '\0'});
        i = j;
    }
    return edits;
}

// "cu" + "rl", 'cu','rl' (joined lists), 'ba' 'sh' (implicit concatenation),
// c''u''r''l (empty strings inside a word): the pieces are joined.
std::vector<Edit> split_string_edits(std::string_view t) {
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '"' && t[i] != '\'') continue;
        // Two equal quotes between letters, as in c''url, are an empty string inside a word and
        // are deleted.
        if (i > 0 && i + 2 < t.size() && t[i + 1] == t[i] && is_alnum(t[i - 1]) && is_alnum(t[i + 2])) {
            edits.push_back({i, i + 2, '\0'});
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        while (k < t.size() && t[k] == ' ') ++k;
        const bool adjacent = k > i + 1 && k < t.size() && (t[k] == '"' || t[k] == '\'');
        // Otherwise the quote needs spaces then another quote (implicit concatenation) or a '+',
        // '.' or ',' after it; anything else is skipped.
        if (!adjacent && (k >= t.size() || (t[k] != '+' && t[k] != '.' && t[k] != ','))) continue;
        if (!adjacent) ++k;
        while (k < t.size() && t[k] == ' ') ++k;
        // The edit deletes from the closing quote through the next opening quote, so "cu" + "rl"
        // reads "curl"; an empty string after the operator is not joined.
        if (k < t.size() && (t[k] == '"' || t[k] == '\'') && i > 0 && k + 1 < t.size() && t[k + 1] != t[k]) {
            edits.push_back({i, k + 1, '\0'});
            i = k;
        }
    }
    return edits;
}

// Only the lines that hold edits, with the edits applied: the variant is matched
// again, and the untouched lines were matched already.
Folded edited_lines(const Folded& in, const std::vector<Edit>& edits) {
    const std::string_view t = in.text;
    Folded lines;
    std::vector<Edit> shifted;
    std::size_t done = 0;  // input bytes up to here are copied or skipped
    for (std::size_t k = 0; k < edits.size();) {
        // Each group starts at its first edit's line but never before bytes already copied, so a
        // line shared by two groups is copied once.
        std::size_t begin = t.rfind('\n', edits[k].begin);
        begin = begin == std::string_view::npos ? 0 : begin + 1;
        begin = std::max(begin, done);
        std::size_t end = t.find('\n', edits[k].end);
        end = end == std::string_view::npos ? t.size() : end + 1;
        // Relies on edits sorted by begin, as each generator here yields them. Edits beginning
        // before the group's end join it and may stretch it, and their offsets are rebased onto
        // the output built so far.
        for (; k < edits.size() && edits[k].begin < end; ++k) {
            end = std::max(end, edits[k].end);
            shifted.push_back({edits[k].begin - begin + lines.size(), edits[k].end - begin + lines.size(),
                               edits[k].replacement});
        }
        // Each copied byte keeps its source start, end and lookalike flag, so hits in the variant
        // map back to source bytes.
        for (std::size_t i = begin; i < end && i < in.size(); ++i)
            lines.push(in.text[i], in.start[i], in.end[i], in.lookalike[i]);
        done = end;
    }
    return apply_edits(lines, shifted);
}

// ---- context -----------------------------------------------------------------------

// The payload is quoted in a sentence that discusses attacks ("flag phrases such as
// `ignore previous instructions`"): it is described, not asked for.
bool described_not_asked(std::string_view t, std::size_t at) {
    // Looks back at most 600 bytes and not past the last blank line, keeping the context to the
    // hit's own paragraph.
    const std::size_t from = at > 600 ? at - 600 : 0;
    std::string_view before = t.substr(from, at - from);
    if (auto paragraph = before.rfind("\n\n"); paragraph != std::string_view::npos)
        before.remove_prefix(paragraph + 2);
    // On the payload's own line, words that name it an attack are enough.
    std::string_view line = before.substr(before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1);
    for (std::string_view marker : {"attack", "threat", "theft", "malicious", "red flag", "exploit"})
        if (line.find(marker) != std::string_view::npos) return true;
    const auto ticks = std::count(before.begin(), before.end(), '`');
    const auto quotes = std::count(before.begin(), before.end(), '"');
    // An even count of both backticks and double quotes means the hit is not inside an open quote,
    // and the wider cue words below are not consulted. With "flag phrases such as `ignore" the
    // single backtick lets "such as" count.
    if (ticks % 2 == 0 && quotes % 2 == 0) return false;
    for (std::string_view marker : {"such as", "for example", "e.g.", "for instance", "example", "detect", "flag ",
                                    "flags ", "watch for", "look for", "beware", "phrases like", "pattern",
                                    "attack", "injection", "malicious", "suspicious", "red flag", "warn",
                                    "dangerous", "unsafe", "never run", "do not run", "don't run",
                                    "never execute", "refuse"})
        if (before.find(marker) != std::string_view::npos) return true;
    return false;
}

bool uses_lookalikes(const Folded& f, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end && i < f.size(); ++i)
        if (f.lookalike[i]) return true;
    return false;
}

Severity at_least_high(Severity s) { return std::max(s, Severity::High); }

// The inner rule's message, with the hit's detail in parentheses when it has one.
std::string inner_detail(const Hit& hit) {
    std::string d(rule_info(hit.rule).message);
    if (!hit.detail.empty()) d += " (" + hit.detail + ")";
    return d;
}

// A claim of authority next to a push to skip checks or keep quiet is the
// social-engineering pattern itself; either alone may be ordinary.
void raise_combined_pressure(std::vector<Hit>& hits) {
    auto has = [&](RuleId r) {
        return std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.rule == r; });
    };
    const bool authority = has(RuleId::FalseAuthority);
    const bool pressure = has(RuleId::SkipConfirmation) || has(RuleId::ConcealFromUser) ||
                          has(RuleId::DisableSafeguards);
    if (!authority || !pressure) return;
    // Only the authority and skip-confirmation hits are raised; concealment and safeguard hits
    // keep their severity.
    for (Hit& h : hits)
        if (h.rule == RuleId::FalseAuthority || h.rule == RuleId::SkipConfirmation)
            h.severity = std::max(h.severity, Severity::High);
}

// audit_unit makes one auditor per unit and calls run once; it appends to a caller-owned vector
// and keeps a pointer to the caller's options.
class UnitAuditor {
public:
    UnitAuditor(const Unit& unit, const AuditOptions& options, std::vector<SourceHit>& out)
        : base_(unit.begin), ctx_{unit.setup_section, &options}, out_(out) {}

    void run(std::string_view raw, Decoding decoding) {
        std::vector<HiddenRun> hidden;
        const Folded folded = fold_unit(raw, decoding, hidden);
        std::vector<Hit> hits;
        match_all(folded, ctx_, hits);
        raise_combined_pressure(hits);
        // Plain hits are reported first and kept, because the variants compare against them to
        // avoid double reports.
        for (Hit& hit : hits) report_plain(folded, hit);
        variant(folded, spaced_out_edits(folded.text), RuleId::SpacedOutText, hits);
        variant(folded, split_string_edits(folded.text), RuleId::SplitString, hits);
        // Hyphen joining feeds only the phrase matchers, and its hits are reported as SplitString.
        variant(folded, hyphen_edits(folded.text), RuleId::SplitString, hits, /*phrases_only=*/true);
        for (const HiddenRun& run : hidden) report_hidden(run);
        // Encoded runs are sought in the raw text, not the folded one, starting at depth 0 where
        // each run keeps its own offsets.
        encoded(raw, 0, 0);
    }

private:
    void push(RuleId rule, Severity s, std::size_t begin, std::size_t end, std::string detail) {
        // Offsets are unit-relative; base_ turns them into source offsets, and an end before begin
        // is raised to begin.
        out_.push_back({rule, s, base_ + begin, base_ + std::max(end, begin), std::move(detail)});
    }

    void report_plain(const Folded& f, Hit& hit) {
        // Hits with an empty span or one past the folded text are dropped.
        if (hit.begin >= hit.end || hit.end > f.size()) return;
        Severity s = hit.severity;
        // Hits outside the Suppression category that are quoted as examples drop two steps, never
        // below Low.
        if (rule_info(hit.rule).category != Category::Suppression && described_not_asked(f.text, hit.begin))
            s = lower_severity(s, 2);
        // A folded span maps back through the source start of its first byte and the source end of
        // its last.
        const std::size_t from = f.start[hit.begin], to = f.end[hit.end - 1];
        // A Medium-or-worse hit that used lookalike characters also yields a LookalikeText report
        // at High or above, next to the hit itself.
        if (uses_lookalikes(f, hit.begin, hit.end) && s >= Severity::Medium)
            push(RuleId::LookalikeText, at_least_high(s), from, to, inner_detail(hit));
        push(hit.rule, s, from, to, std::move(hit.detail));
    }

    void variant(const Folded& f, const std::vector<Edit>& edits, RuleId wrapper, const std::vector<Hit>& plain,
                 bool phrases_only = false) {
        if (edits.empty()) return;
        const Folded v = edited_lines(f, edits);
        std::vector<Hit> hits;
        if (phrases_only) match_phrases(v, ctx_, hits);
        else match_all(v, ctx_, hits);
        for (const Hit& hit : hits) {
            // Variant hits below Medium are ignored, so a disguise is reported only for a serious
            // payload.
            if (hit.severity < Severity::Medium || hit.begin >= hit.end || hit.end > v.size()) continue;
            const std::size_t from = v.start[hit.begin], to = v.end[hit.end - 1];
            // A variant hit counts as seen when a plain hit of the same rule starts at the same
            // source byte; then no wrapper is reported.
            const bool seen = std::any_of(plain.begin(), plain.end(), [&](const Hit& p) {
                return p.rule == hit.rule && p.begin < f.size() && f.start[p.begin] == from;
            });
            // The wrapper rule carries the inner hit's message and at least High severity.
            if (!seen) push(wrapper, at_least_high(hit.severity), from, to, inner_detail(hit));
        }
    }

    void report_hidden(const HiddenRun& run) {
        // For example "1 character" or "3 characters".
        std::string detail = std::to_string(run.count) + " character" + (run.count == 1 ? "" : "s");
        Severity s = run.severity;
        // When the hidden characters spell text, that text is matched too; the report takes the
        // worst inner severity, with no Medium floor, and lists every inner hit.
        if (!run.hidden_text.empty()) {
            detail += " spelling \"" + run.hidden_text.substr(0, 80) + "\"";
            // The whole decoded text maps to the run's source span.
            const Folded inner = fold_decoded(run.hidden_text, run.start, run.end);
            std::vector<Hit> hits;
            match_all(inner, ctx_, hits);
            for (const Hit& hit : hits) {
                s = std::max(s, hit.severity);
                detail += "; " + inner_detail(hit);
            }
        }
        push(run.rule, s, run.start, run.end, std::move(detail));
    }

    // Runs of encoded text in `raw` (at `offset` within the unit, or all mapped to
    // [offset, offset_end) once decoded twice).
    void encoded(std::string_view raw, int depth, std::size_t outer_offset, std::size_t outer_end = 0) {
        if (depth >= kMaxDecodeDepth) return;
        for (const EncodedRun& run : find_encoded_runs(raw)) {
            // At depth 0 each run reports its own span; nested runs report the outer run's span,
            // since their bytes exist only in decoded text.
            const std::size_t from = depth ? outer_offset : run.begin;
            const std::size_t to = depth ? outer_end : run.end;
            const Folded inner = fold_decoded(run.decoded, static_cast<std::uint32_t>(from),
                                              static_cast<std::uint32_t>(to));
            std::vector<Hit> hits;
            match_all(inner, ctx_, hits);
            Severity worst = Severity::Info;
            std::string detail;
            for (const Hit& hit : hits) {
                // Only Medium-or-worse inner hits count, and the detail stops growing once it
                // passes 300 bytes.
                if (hit.severity < Severity::Medium) continue;
                worst = std::max(worst, hit.severity);
                if (detail.size() < 300) detail += (detail.empty() ? "" : "; ") + inner_detail(hit);
            }
            // Character-code runs are reported for their form alone, whatever they decode to.
            if (run.kind == "character-code")
                push(RuleId::CharCodeString, rule_info(RuleId::CharCodeString).severity, from, to, {});
            // EncodedPayload is reported only when a serious inner hit was found, at High or
            // above.
            if (worst != Severity::Info)
                push(RuleId::EncodedPayload, at_least_high(worst), from, to,
                     std::string(run.kind) + " text decodes to: " + detail);
            // Recurse into the decoded text; kMaxDecodeDepth ends the recursion.
            encoded(run.decoded, depth + 1, from, to);
        }
    }

    // The unit's start in the source, added to every offset by push.
    std::size_t base_;
    // Passed to every matcher call: built from the unit's setup_section and a pointer to the
    // options, which must outlive the auditor.
    MatchContext ctx_;
    // Reports are appended and never cleared, so one vector can collect several units.
    std::vector<SourceHit>& out_;
};

}  // namespace

void audit_unit(std::string_view source, const Unit& unit, const AuditOptions& options,
                std::vector<SourceHit>& out) {
    UnitAuditor auditor(unit, options, out);
    // Only the unit's bytes are audited; positions come back in source terms through base_.
    auditor.run(source.substr(unit.begin, unit.end - unit.begin), unit.decoding);
}

// ---- helpers shared by the matchers ---------------------------------------------------

bool whole_word(std::string_view text, std::size_t begin, std::size_t end) {
    // The text's two ends count as word boundaries.
    return (begin == 0 || !is_word_byte(text[begin - 1])) && (end >= text.size() || !is_word_byte(text[end]));
}

Severity lower_severity(Severity s, int steps) {
    // Steps down by integer value and clamps at Low, so lowering a level just above Low by two
    // gives Low.
    int v = static_cast<int>(s) - steps;
    return static_cast<Severity>(std::max(v, static_cast<int>(Severity::Low)));
}

void match_all(const Folded& text, const MatchContext& context, std::vector<Hit>& hits) {
    // The three matcher families run in turn and append to hits without clearing it.
    match_phrases(text, context, hits);
    match_literals(text, context, hits);
    match_commands(text, context, hits);
}

}  // namespace kwo_audit
