// Loaded by the page the browser test writes: each reader page in a frame of
// a phone's or a screen's size, measured once it has loaded, the findings
// written into the document as JSON for the browser's --dump-dom to print.
// The list of pages (PAGES) and of sizes (SIZES) comes before this script.
"use strict";

// The number of characters on the fullest line of `p`, counted by where
// each character is drawn: the layout's own answer, whatever the font.
function longestLine(p) {
  const lines = new Map();
  const walker = p.ownerDocument.createTreeWalker(p, NodeFilter.SHOW_TEXT);
  const range = p.ownerDocument.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.length; ++i) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const rect = range.getClientRects()[0];
      if (!rect) continue;
      const top = Math.round(rect.top);
      lines.set(top, (lines.get(top) || 0) + 1);
    }
  }
  return Math.max(0, ...lines.values());
}

function measure(frame, page, width, height) {
  const doc = frame.contentDocument;
  const win = frame.contentWindow;
  const root = doc.documentElement;
  // The paragraph with the most Chinese characters stands for the body text:
  // a short one may never fill a line, and one of narrow Latin letters (an
  // address) says nothing about the measure in characters.
  const chinese = (p) => (p.textContent.match(/[\u3400-\u9fff]/g) || []).length;
  let paragraph = null;
  for (const p of doc.querySelectorAll("p")) {
    if (!paragraph || chinese(p) > chinese(paragraph)) paragraph = p;
  }
  const found = {
    page, width, height,
    // A desktop browser lays a frame out at its own width whatever the page
    // declares; a phone's lays out a page without this at 980 pixels.
    viewportMeta: (doc.querySelector('meta[name="viewport"]') || { content: "" }).content,
    viewportWidth: root.clientWidth,
    scrollWidth: Math.max(root.scrollWidth, doc.body.scrollWidth),
    bodyFontSize: parseFloat(win.getComputedStyle(doc.body).fontSize),
    background: win.getComputedStyle(doc.body).backgroundColor,
    color: win.getComputedStyle(doc.body).color,
    links: [],
  };
  if (paragraph) {
    const style = win.getComputedStyle(paragraph);
    found.fontSize = parseFloat(style.fontSize);
    found.paragraphWidth = paragraph.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    found.charactersPerLine = longestLine(paragraph);
  }
  for (const a of doc.querySelectorAll("a[href]")) {
    const target = new URL(a.getAttribute("href"), doc.baseURI);
    const here = new URL(doc.baseURI);
    const samePage = target.pathname === here.pathname;
    const id = decodeURIComponent(target.hash.slice(1));
    found.links.push({
      text: a.textContent,
      href: a.getAttribute("href"),
      // A link within the page is checked here; one to another file by the
      // test, which can look at the folder.
      file: samePage ? "" : decodeURIComponent(target.pathname),
      id,
      anchorFound: samePage && id !== "" ? doc.getElementById(id) !== null : null,
    });
  }
  return found;
}

const findings = [];
let left = PAGES.length * SIZES.length;
function done() {
  // Escaped so that the JSON survives as text in the printed document.
  const json = JSON.stringify({ darkPreferred: matchMedia("(prefers-color-scheme: dark)").matches, findings })
    .replace(/&/g, "\\u0026").replace(/</g, "\\u003c").replace(/>/g, "\\u003e");
  document.getElementById("findings").textContent = json;
}
for (const page of PAGES) {
  for (const [width, height] of SIZES) {
    const frame = document.createElement("iframe");
    frame.style.cssText = `width:${width}px;height:${height}px;border:0;display:block`;
    frame.onload = () => {
      try {
        findings.push(measure(frame, page, width, height));
      } catch (e) {
        findings.push({ page, width, height, error: String(e) });
      }
      if (--left === 0) done();
    };
    frame.src = encodeURI(page);
    document.body.appendChild(frame);
  }
}
