// Names the page's inline scripts and styles in its content security policy
// by their SHA-256 digests, so that the policy allows them and nothing else:
//   node SealPage.js PAGE
const crypto = require('crypto');
const fs = require('fs');

const path = process.argv[2];
let page = fs.readFileSync(path, 'utf8');
const digests = (tag) => {
  const found = [];
  for (const match of page.matchAll(new RegExp(`<${tag}(?: [^>]*)?>([\\s\\S]*?)</${tag}>`, 'g')))
    found.push(`'sha256-${crypto.createHash('sha256').update(match[1], 'utf8').digest('base64')}'`);
  if (found.length === 0) throw new Error(`${path} has no <${tag}>`);
  return found.join(' ');
};
const scripts = digests('script');
const styles = digests('style');
if (!page.includes('@SCRIPTS@') || !page.includes('@STYLES@')) throw new Error(`${path} has no policy to fill`);
page = page.replace('@SCRIPTS@', scripts).replace('@STYLES@', styles);
fs.writeFileSync(`${path}.sealed`, page);
fs.renameSync(`${path}.sealed`, path);
