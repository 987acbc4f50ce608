// Placeholder until this subsystem is built; every entry point throws.
#include <stdexcept>
#include "import.hpp"
namespace kwo_skill {
SkillImportResult import_skill_md(std::string_view) { throw std::logic_error("SKILL.md import not built yet"); }
}
