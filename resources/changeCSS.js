// The day and night styles of a briefing section page. A section's stylesheet links its theme
// style sheet as "...day.css" or "...night.css" (or marks the link with data-theme) and styles
// its colours under the class "day" or "night" of the html element; the app runs
//   changeCSS('night', getIndexForThemeLink()); changeThemeClassInHTMLTag('night');
// before it reveals the page. A page that defines these functions itself keeps its own.

if (typeof window.getIndexForThemeLink !== 'function') {
  // The index among the page's link elements of its theme style sheet; -1 without one.
  window.getIndexForThemeLink = function () {
    var links = document.getElementsByTagName('link');
    for (var i = 0; i < links.length; i++) {
      var link = links[i];
      var rel = (link.getAttribute('rel') || '').toLowerCase();
      if (rel.indexOf('stylesheet') < 0)
        continue;
      if (link.hasAttribute('data-theme') || /(day|night)\.css(\?.*)?$/i.test(link.getAttribute('href') || ''))
        return i;
    }
    return -1;
  };
}

if (typeof window.changeCSS !== 'function') {
  // Points the theme link at the style sheet of that name; nothing without a theme link.
  window.changeCSS = function (name, index) {
    if (name !== 'day' && name !== 'night')
      return false;
    var links = document.getElementsByTagName('link');
    if (typeof index !== 'number' || index < 0 || index >= links.length)
      return false;
    var link = links[index];
    link.setAttribute('data-theme', name);
    var href = link.getAttribute('href') || '';
    var next = href.replace(/(day|night)(\.css(\?.*)?)$/i, name + '$2');
    if (next !== href)
      link.setAttribute('href', next);
    return true;
  };
}

if (typeof window.changeThemeClassInHTMLTag !== 'function') {
  // The html element carries exactly one of the classes "day" and "night".
  window.changeThemeClassInHTMLTag = function (name) {
    if (name !== 'day' && name !== 'night')
      return false;
    var html = document.documentElement;
    html.classList.remove(name === 'day' ? 'night' : 'day');
    html.classList.add(name);
    return true;
  };
}

true;
