// Writes a C++ source that holds every file of the front-end build as a string literal, with a
// lookup by URL path (see assets.h). Usage: node embed_assets.mjs <dist folder> <output .cpp>
import { readdirSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, extname, join, relative, sep } from 'node:path';

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error('usage: node embed_assets.mjs <dist folder> <output .cpp>');
  process.exit(2);
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

function walk(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = join(dir, entry.name);
    return entry.isDirectory() ? walk(full) : [full];
  });
}

// Printable ASCII stays as it is; every other byte becomes a three-digit octal escape, which
// can never swallow the character after it.
function literal(bytes) {
  const lines = [];
  let line = '';
  for (const byte of bytes) {
    const printable = byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c && byte !== 0x3f;
    line += printable ? String.fromCharCode(byte) : '\\' + byte.toString(8).padStart(3, '0');
    if (line.length >= 160) {
      lines.push(`"${line}"`);
      line = '';
    }
  }
  if (line !== '' || lines.length === 0) lines.push(`"${line}"`);
  return lines.join('\n');
}

const files = walk(distDir)
  .map((full) => ({ full, path: '/' + relative(distDir, full).split(sep).join('/') }))
  .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));

let out = '// Generated from the front-end build by embed_assets.mjs; do not edit.\n';
out += '#include "webview/frontend/assets.h"\n\n#include <algorithm>\n#include <array>\n\n';
out += 'namespace webview::frontend {\nnamespace {\n\n';
files.forEach((file, index) => {
  out += `// ${file.path}\nconstexpr char asset_${index}[] =\n${literal(readFileSync(file.full))};\n\n`;
});
out += 'struct Entry {\n    std::string_view path;\n    std::string_view bytes;\n    std::string_view content_type;\n};\n\n';
out += `constexpr std::array<Entry, ${files.length}> entries{{\n`;
files.forEach((file, index) => {
  const type = CONTENT_TYPES[extname(file.path).toLowerCase()] ?? 'application/octet-stream';
  out += `    {${JSON.stringify(file.path)}, {asset_${index}, sizeof(asset_${index}) - 1}, ${JSON.stringify(type)}},\n`;
});
out += '}};\n\n}  // namespace\n\n';
out += `std::optional<Asset> find_asset(std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    const auto found = std::lower_bound(entries.begin(), entries.end(), path,
                                        [](const Entry& entry, std::string_view key) { return entry.path < key; });
    if (found == entries.end() || found->path != path) return std::nullopt;
    return Asset{found->bytes, found->content_type};
}

std::size_t asset_count() { return entries.size(); }

}  // namespace webview::frontend
`;
mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, out);
