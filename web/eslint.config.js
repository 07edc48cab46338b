// ESLint for the page's JavaScript: the recommended rules everywhere, and
// for each file the globals of where it runs, so that a name a window has
// and a worker lacks is caught in the worker's code.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  // The page's modules, in the window.
  {
    files: [
      'start-after-paint.js',
      'start.js',
      'views.js',
      'console/**/*.js',
      'list/**/*.js',
      'program/program-workers.js',
    ],
    languageOptions: { globals: globals.browser },
  },
  // A classic script, so that it runs where the modules cannot.
  {
    files: ['load-check.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  // The program's worker and the modules it loads; the window loads some of
  // them too, so they use only what both have.
  {
    files: ['program/**/*.js'],
    ignores: ['program/program-workers.js'],
    languageOptions: { globals: globals.worker },
  },
  // A classic script, as it is registered.
  {
    files: ['service-worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  // Node: the tests, the icons' maker and this file. The tests also hand
  // functions to the page to run there, so they see a window's globals too.
  {
    files: ['test/**/*.mjs', 'icons/**/*.mjs', 'eslint.config.js'],
    languageOptions: { globals: globals.node },
  },
  {
    files: ['test/**/*.mjs'],
    languageOptions: { globals: globals.browser },
  },
];
