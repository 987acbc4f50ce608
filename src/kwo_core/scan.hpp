#pragma once
// Security scan of a document: hidden Unicode, prompt injection, dangerous tools,
// external fetches, privilege escalation and data exfiltration in block text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.hpp"

namespace kwo_core {

// Ranked lowest first; findings are sorted highest first.
enum class Severity { Info, Low, Medium, High, Critical };

struct SecurityFinding {
    std::string rule;
    Severity severity = Severity::Info;
    std::string message;
    std::optional<std::string> block_id;
    std::optional<std::string> owasp_ref;
};

// A finding with the index of the top-level block that holds the matching text.
struct LocatedFinding {
    SecurityFinding finding;
    std::size_t block_index = 0;
};

std::string_view severity_name(Severity severity);

// All findings, highest severity first, document order within a severity.
std::vector<SecurityFinding> scan_document(const Document& doc);
std::vector<LocatedFinding> scan_document_located(const Document& doc);

// The findings as the pretty JSON array that `scan` returns.
std::string scan_report_json(const Document& doc);

}  // namespace kwo_core
