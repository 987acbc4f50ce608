// C++ tests of the full canonical form on trees the source syntax cannot build:
// non-skill children of every kind, and 100,000 nested quotes and emphasis inside a
// skill, walked on a small stack.
#include <string>

#include "check.hpp"
#include "kwo_api/signing.hpp"
#include "kwo_core/ast.hpp"
#include "kwo_skill/full_form.hpp"
#include "kwo_skill/hash.hpp"

namespace {

using namespace kwo_core;
using kwo_test::check;
using kwo_test::check_eq;
using kwo_test::on_small_stack;

// Wraps one child block in an otherwise empty SkillBlock, so every expected form below shares the
// same skill prefix and differs only in the child.
Block skill_with(Block child) {
    SkillBlock skill;
    skill.children.push_back(std::move(child));
    return Block(std::move(skill), {});
}

void test_non_skill_children_are_written_whole() {
    Table table;
    table.headers = {{Text{"h"}}};
    table.rows = {{{Text{"c"}}}};
    // Atoms carry their length before a colon: "kwo-skill-full-v1" has 17 characters and
    // "SkillBlock" has 10.
    check_eq(kwo_skill::full_canonical_form(skill_with(Block(std::move(table), {}))),
             "(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()()"
             "((5:Table()()()(((4:Text1:h)))((((4:Text1:c))))))))",
             "table cells in the form");
    Figure figure;
    figure.src = "a.png";
    // Width 120 and duration 1.5 come out as the atoms "3:120" and "3:1.5" in the metadata list,
    // and the unset slots come out as "()".
    figure.meta.width = 120;
    figure.meta.duration = 1.5;
    // Only (1:k1:v) appears in the expected form, so the "hash" attribute is dropped and the other
    // attributes are kept.
    figure.attrs.pairs = {{"hash", "x"}, {"k", "v"}};
    check_eq(kwo_skill::full_canonical_form(skill_with(Block(std::move(figure), {}))),
             "(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()()"
             "((6:Figure()((1:k1:v))5:a.png(()(3:120)()(3:1.5)()())()))))",
             "media metadata in the form, stored hash left out");
    List list;
    // The ordered flag shows up as the atom "7:ordered".
    list.ordered = true;
    list.items.push_back(ListItem{{Text{"i"}}, {}});
    // The code block is built here but is checked only in the last assertion, after the list.
    CodeBlock code;
    code.lang = "sh";
    code.code = "ls";
    Block item_list(std::move(list), {});
    check_eq(kwo_skill::full_canonical_form(skill_with(std::move(item_list))),
             "(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()()"
             "((4:List7:ordered((((4:Text1:i))()))))))",
             "list items in the form");
    check_eq(kwo_skill::full_canonical_form(skill_with(Block(std::move(code), {}))),
             "(17:kwo-skill-full-v1(10:SkillBlock5:Skill()()()()((9:CodeBlock(2:sh)()()2:ls))))",
             "code and its language in the form");
}

// The stack is 512 KiB and there are 200,000 nested levels, which leaves about 2.6 bytes per
// level, so the form builder and both hashes must finish without a stack frame per level.
void test_deep_trees_on_small_stack() {
    on_small_stack([] {
        Inline text = Text{"deep"};
        // Each pass moves the previous inline into a new Emphasis, which builds one chain 100,000
        // deep.
        for (int i = 0; i < 100000; ++i) {
            Emphasis em;
            em.content.push_back(std::move(text));
            text = Inline(std::move(em));
        }
        Paragraph paragraph;
        paragraph.content.push_back(std::move(text));
        Block block(std::move(paragraph), {});
        // The paragraph is wrapped in the same way, in 100,000 BlockQuotes.
        for (int i = 0; i < 100000; ++i) {
            BlockQuote quote;
            quote.content.push_back(std::move(block));
            block = Block(std::move(quote), {});
        }
        Block skill = skill_with(std::move(block));
        std::string form = kwo_skill::full_canonical_form(skill);
        check(form.find("(4:Text4:deep)") != std::string::npos, "deep text reached");
        // "(10:BlockQuote(" has 15 characters, so the form must exceed 2 × 100,000 × 15 =
        // 3,000,000 characters.
        check(form.size() > 2 * 100000 * std::string("(10:BlockQuote(").size(), "every level written");
        // The full hash is 25 prefix characters followed by 64 digest characters; the legacy hash
        // has a 7-character prefix.
        check(kwo_skill::compute_skill_full_hash(skill).size() == 25 + 64, "deep hash");
        check(kwo_skill::compute_skill_hash(skill).size() == 7 + 64, "legacy hash of the same tree");
    }, 512 * 1024);
}

// True only for a failed result of the given kind; a result that is ok never matches.
template <class T>
bool error_kind_is(const kwo_api::Result<T>& result, kwo_api::ErrorKind kind) {
    return !result.is_ok() && result.error().kind == kind;
}

// The CLI names the signature file for Signature errors and the input otherwise.
void test_file_errors_say_which_file_is_at_fault() {
    using kwo_api::ErrorKind;
    using kwo_api::SignedInput;
    auto files = kwo_api::generate_key_files();
    auto key = kwo_api::read_public_key(files.public_text);
    check(key.is_ok(), "a new public key file reads back");
    const std::string skill = "@skill: A\nDo it.\n@/skill\n";
    // The skill text is valid, so the badly formed signature text is the only fault here.
    check(error_kind_is(kwo_api::verify_file(SignedInput::Kwo, skill, "kwo signature\n",
                                             key.value(), false), ErrorKind::Signature),
          "damaged signature file");
    // "plain" has no skill and its signature is empty, yet NoSkill is reported rather than
    // Signature.
    check(error_kind_is(kwo_api::verify_file(SignedInput::Kwo, "plain", "", key.value(), false),
                        ErrorKind::NoSkill),
          "the input's error comes first");
    check(error_kind_is(kwo_api::verify_file(SignedInput::JsonIr, "{", "", key.value(), false),
                        ErrorKind::InvalidJson),
          "JSON IR input");
    // Public key text given to the private key reader must fail with Key.
    check(error_kind_is(kwo_api::read_private_key(files.public_text), ErrorKind::Key),
          "a public key is no private key");
    // The input kind follows the file name alone.
    check(kwo_api::signed_input_of_file("SKILL.md") == SignedInput::SkillMd &&
              kwo_api::signed_input_of_file("a.json") == SignedInput::JsonIr &&
              kwo_api::signed_input_of_file("a.kwo") == SignedInput::Kwo,
          "input kinds by file name");
}

}  // namespace

// Runs the file error checks first, then the form checks, then the deep-tree run on a small stack.
void run_skill_tests() {
    test_file_errors_say_which_file_is_at_fault();
    test_non_skill_children_are_written_whole();
    test_deep_trees_on_small_stack();
}
