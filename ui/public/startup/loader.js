// Starts the main page's module script and its preloads (this script's data attributes name
// them) once the page's static frame has painted: a module is parsed as soon as it arrives, and
// the parse of the first chunks would hold that paint back by as long. A window that draws no
// frame (hidden) starts them anyway.
(() => {
  const { entry, preloads } = document.currentScript.dataset;
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    for (const href of preloads.split(" ").filter(Boolean)) {
      const link = document.createElement("link");
      link.rel = "modulepreload";
      link.crossOrigin = "";
      link.href = href;
      document.head.append(link);
    }
    const script = document.createElement("script");
    script.type = "module";
    script.crossOrigin = "";
    script.src = entry;
    document.head.append(script);
  };
  requestAnimationFrame(() => setTimeout(start));
  setTimeout(start, 100);
})();
